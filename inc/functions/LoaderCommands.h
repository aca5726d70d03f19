#pragma once
// Commands for mesh loading through the loader chain and the loader switches.
#include "inc/LoaderSettings.h"
#include <memory>

#include <string>

class TEntity;
class TMesh;
class TMeshLoader;

/// Loads a model for static use through the loader chain; null when no loader gives one.
std::shared_ptr<TMesh> LoadMesh(const std::string& url, const std::shared_ptr<TEntity>& parent = nullptr);
/// Loads a model with its hierarchy and animation through the loader chain.
std::shared_ptr<TMesh> LoadAnimMesh(const std::string& url, const std::shared_ptr<TEntity>& parent = nullptr);
/// Loads an MD2 model straight from its file, without the loader chain; null when it cannot be read.
std::shared_ptr<TMesh> LoadMD2(const std::string& url, const std::shared_ptr<TEntity>& parent = nullptr);
/// The first loader of the chain that knows the extension, or null.
std::shared_ptr<TMeshLoader> GetMeshLoader(const std::string& extension);
/// Sets which loaders may act, the 3DS reader, the 3DS transform and the readers' log switches from one word.
int MeshLoader(const std::string& meshid, int flags = -1);
