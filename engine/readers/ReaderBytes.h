#pragma once
#include <string>

class Entity;
class Mesh;

// The model readers' work on a file already in memory, for callers that hold the bytes (fuzzing, benchmarks).
// path only names the file in debug-log lines; the resource folder is left as it is.

/// As Load3DSFile, from the file's bytes.
Mesh* Load3DSBytes(const std::string& bytes, const std::string& path, Entity* parent);
/// As LoadB3DFile, from the file's bytes.
Mesh* LoadB3DBytes(const std::string& bytes, const std::string& path, Entity* parent);
/// As LoadMD2File, from the file's bytes.
Mesh* LoadMD2Bytes(const std::string& bytes, const std::string& path, Entity* parent);
/// As LoadXFile, from the file's bytes.
Mesh* LoadXBytes(const std::string& bytes, const std::string& path, Entity* parent);
