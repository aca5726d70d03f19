#pragma once
// The object layer's own B3D reader: reads a model from an opened stream chunk by chunk and builds it as API
// objects (meshes, bones with their keys, surfaces, brushes and textures).
#include "inc/TObject.h"
#include "platform/Stream.h"

#include <memory>
#include <string>

class TEntity;
class TMesh;
class TSurface;

/// B3D reading; everything is static.
class TB3D : public TObject {
public:
    /// Folder of the url of the read in progress or of the last read.
    static std::string filepath;

    /// Opens url, reads it and closes it; null when it cannot be opened or read.
    static std::shared_ptr<TMesh> LoadAnimB3D(const std::string& url,
                                              const std::shared_ptr<TEntity>& parent_ent_ext = nullptr);
    /// Reads a model from file's position; the root mesh, or null for data it rejects. The stream is left open.
    static std::shared_ptr<TMesh> LoadAnimB3DFromStream(const platform::StreamPtr& file, const std::string& url,
                                                        const std::shared_ptr<TEntity>& parent_ent_ext = nullptr);
    /// Compacts a surface to the vertex range vmin..vmax its triangles use. Returns 0.
    static int TrimVerts(const std::shared_ptr<TSurface>& surf);
    /// Bytes up to a zero byte (passed over); the end of the stream ends the string too.
    static std::string b3dReadString(platform::TStream& file);
    /// The next four bytes (fewer at the end) without consuming them.
    static std::string ReadTag(platform::TStream& file);
    /// 1 when tag is one of the nine chunk tags the reader knows.
    static int NewTag(const std::string& tag);
};
