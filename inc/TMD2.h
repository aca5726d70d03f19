#pragma once
// The object layer's own MD2 reader: one vertex-animated mesh with every frame's positions and normals.
#include "inc/TObject.h"
#include "platform/Stream.h"

#include <memory>
#include <string>

class TEntity;
class TMesh;

/// MD2 reading; type functions only.
class TMD2 : public TObject {
public:
    /// Opens url, reads it and closes it; null when it cannot be opened or read.
    static std::shared_ptr<TMesh> LoadMD2(const std::string& url, const std::shared_ptr<TEntity>& parent_ent = nullptr);
    /// Reads a model from file's position (the header's offsets count from there); null for data it rejects.
    static std::shared_ptr<TMesh> LoadMD2FromStream(const platform::StreamPtr& file, const std::string& url,
                                                    const std::shared_ptr<TEntity>& parent_ent = nullptr);
};
