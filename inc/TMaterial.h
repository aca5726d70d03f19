#pragma once
// A 3D texture built from the frames of an image strip, put into a shader's sampler slot as a 3D sampler.
#include "inc/TTexture.h"

#include <memory>
#include <string>

/// A texture wrapper for a material (3D) texture; registered in tex_map like every texture.
class TMaterial : public TTexture {
public:
    TMaterial();
    ~TMaterial() override;
    /// Wraps inst as a material and registers it in tex_map; Null for null.
    static std::shared_ptr<TMaterial> CreateObject(Texture* inst);
    /// A 3D texture from frame_count frames of frame_width x frame_height starting at first_frame; Null when the
    /// engine made none.
    static std::shared_ptr<TMaterial> LoadMaterial(const std::string& filename, int flags, int frame_width,
                                                   int frame_height, int first_frame, int frame_count);
};
