#pragma once
#include <string>

class Entity;
class Mesh;

// The engine's model file readers. Each opens a plain file by path, builds its meshes under parent (the root
// pivot when null) and returns the model's top mesh, or null when the file cannot be read.

/// A B3D model with its node hierarchy, bones and animation.
Mesh* LoadB3DFile(const std::string& path, Entity* parent);
/// A 3DS model as one mesh holding every object as surfaces.
Mesh* Load3DSFile(const std::string& path, Entity* parent);
/// A DirectX text model; a file with the wrong header gives a cube.
Mesh* LoadXFile(const std::string& path, Entity* parent);
/// An MD2 model with its vertex frames.
Mesh* LoadMD2File(const std::string& path, Entity* parent);
