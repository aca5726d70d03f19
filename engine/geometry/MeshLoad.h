#pragma once
#include <string>

class Entity;
class Mesh;

/// A model reader: reads path into meshes under parent and returns the top one, or null.
using ModelReader = Mesh* (*)(const std::string& path, Entity* parent);

/// The readers the mesh loaders dispatch to, by file extension.
struct ModelReaderTable {
    ModelReader b3d;
    ModelReader three_ds;
    ModelReader x;
    ModelReader md2;
};

/// The table in use; starts with the engine's own readers. Tests may install their own.
ModelReaderTable& ModelReaders();
/// Puts the engine's own readers back.
void ResetModelReaders();
