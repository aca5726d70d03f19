#pragma once
#include <list>
#include <string>
#include <vector>

class Camera;

/// One name filter: every texture whose file name contains text gets flags added.
struct TextureFilterEntry {
    std::string text;
    int flags = 0;
};

/// The engine's handle on one GL texture (or one per frame of a strip) and how surfaces apply it.
/// Members are in their binding order.
class Texture {
public:
    unsigned int texture = 0;
    static std::list<Texture*> tex_list;
    std::string file;
    std::vector<unsigned int> frames; ///< one GL name per frame, filled only for strips of two or more frames
    int flags = 0;
    int blend = 2;
    int coords = 0;
    float u_scale = 1;
    float v_scale = 1;
    float u_pos = 0;
    float v_pos = 0;
    float angle = 0;
    std::string file_abs;
    int width = 0;
    int height = 0;
    int no_frames = 1;
    std::vector<unsigned int> framebuffer;
    int cube_face = 0;
    int cube_mode = 1;
    int env_target[12] = {};
    int env_pname[12] = {};
    int env_int[12] = {};
    float env_float[12] = {};
    int no_env = 0;
    float multitex_factor = 0.5f;
    static std::list<Texture*> tex_list_all;

    static std::list<TextureFilterEntry> filter_list;
    /// Set by CreateTexture: such a texture owns its GL name, and freeing it deletes the name.
    bool created = false;

    static constexpr int MAX_ENV = 12;

    // --- records, lists, identity (Texture.cpp) ---
    /// A texture of the given size with one fresh GL name and no image storage; in no list.
    static Texture* CreateTexture(int width, int height, int flags);
    /// A new texture sharing this one's GL names; its environment table starts empty. In no list.
    Texture* Copy() const;
    /// Frees the texture unless another loaded texture of the same identity remains.
    void FreeTexture();
    /// Frees every listed texture and empties both lists (the texture part of clearing the world).
    static void ClearTextures();
    /// Frees a texture while the world's textures are cleared: a listed texture goes even when another
    /// loaded texture of its identity would keep it, so clearing always ends.
    static void FreeListedTexture(Texture* texture);

    void TextureBlend(int blend);
    void TextureCoords(int coords);
    void ScaleTexture(float u, float v);
    void PositionTexture(float u, float v);
    void RotateTexture(float angle);
    void TextureMultitex(float factor);
    void SetCubeFace(int face) { cube_face = face; }
    void SetCubeMode(int mode) { cube_mode = mode; }
    std::string TextureName() const { return file; }

    /// Same file (byte for byte), flags and blend: the identity loads and frees go by.
    bool SameIdentity(const Texture& other) const;
    /// The first texture of list with this one's identity (possibly this one), or null.
    Texture* TexInList(const std::list<Texture*>& list) const;
    /// Adds the flags of every filter whose text occurs in file.
    void FilterFlags();
    static void TextureFilter(const std::string& text, int flags);
    static void ClearTextureFilters();

    /// Appends an integer texture-environment entry and switches to blend 9; a zero target or
    /// parameter name empties the table instead.
    void TextureGLTexEnvi(int target, int pname, int value);
    /// As TextureGLTexEnvi with a float value, which also becomes multitex_factor.
    void TextureGLTexEnvf(int target, int pname, float value);

    // --- loading (TextureLoad.cpp) ---
    /// Loads an image, DDS file or cube strip; file becomes the resolved path. Null when nothing loads.
    static Texture* LoadTexture(std::string& file, int flags, Texture* tex = nullptr);
    static Texture* LoadTexture(const std::string& file, int flags, Texture* tex = nullptr);
    /// Loads an image and, for two or more frames, cuts it into frames of frame_w x frame_h.
    static Texture* LoadAnimTexture(std::string& file, int flags, int frame_w, int frame_h, int first_frame,
                                    int frame_count, Texture* tex = nullptr);
    static Texture* LoadAnimTexture(const std::string& file, int flags, int frame_w, int frame_h, int first_frame,
                                    int frame_count, Texture* tex = nullptr);

    // --- 3D material textures for shader samplers (ShaderMaterial.cpp) ---
    /// frame_count frames of frame_w x frame_h of an image strip stacked into one 3D texture; file becomes the
    /// resolved path. In no list; freeing it deletes its GL name. Null when nothing loads.
    static Texture* LoadMaterial(std::string& file, int flags, int frame_w, int frame_h, int first_frame,
                                 int frame_count);

    // --- render to texture (TextureLoad.cpp) ---
    /// Uploads width x height RGBA pixels (with mipmaps) into the texture or its current cube face.
    void BufferToTex(const unsigned char* buffer);
    /// Copies the lower-left width x height pixels of the read buffer into the texture.
    void BackBufferToTex();
    /// Renders the camera into the texture through a framebuffer object.
    void CameraToTex(Camera* camera);
    /// Reads level 0 back as width x height RGBA pixels.
    void TexToBuffer(unsigned char* buffer);
    /// Copies the depth buffer, or with a camera renders its depth, into the texture.
    void DepthBufferToTex(Camera* camera);

private:
    /// Deletes every GL object the texture holds (names, frames, render-to-texture objects).
    void DeleteGLObjects();
    /// Clears every brush slot that names this texture, then releases the record.
    void Release();
};
