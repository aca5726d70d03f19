#pragma once
// The API layer's view of an engine Texture: a GL texture with its file name, frames, flags and placement, the
// two mirrored texture lists, the texture filters, the loading pipeline with its pixel passes, and render to
// texture.
#include "inc/TList.h"
#include "inc/TObject.h"
#include "inc/TPtrMap.h"
#include "platform/BuildVariant.h"
#include "platform/Pixmap.h"

#include <array>
#include <memory>
#include <string>

class Texture;
class TBrush;
class TCamera;

/// A name filter record; the filters that loading applies live in the engine.
class TTextureFilter : public TObject {
public:
    std::string Text;
    int flags = 0;
    static TList<TTextureFilter> filter_list;
};

/// Wrapper of one engine texture; registered in tex_map by its engine address.
class TTexture : public TObject {
public:
    // Pointers into the engine texture, bound once by InitFields.
    unsigned* texture = nullptr;
    const char* file = nullptr;
    /// The frame names; moves when a load gives the texture new frames (read gltex after a load).
    unsigned* frames = nullptr;
    int* flags = nullptr;
    int* blend = nullptr;
    int* coords = nullptr;
    float* u_scale = nullptr;
    float* v_scale = nullptr;
    float* u_pos = nullptr;
    float* v_pos = nullptr;
    float* angle = nullptr;
    const char* file_abs = nullptr;
    int* width = nullptr;
    int* height = nullptr;
    int* no_frames = nullptr;
    /// Framebuffer then renderbuffer name, or null: the engine's pair, or this layer's own once its
    /// framebuffer path has run.
    unsigned* framebuffer = nullptr;
    int* cube_face = nullptr;
    int* cube_mode = nullptr;

    // The wrapper's own state.
    /// The converted image of the last load; null otherwise.
    platform::PixmapPtr pixmap;
    /// Alpha-discard threshold, 0-1, of the alpha pass.
    float discard = 1.0f;
    unsigned* gltex = nullptr;
    std::array<int, 1> no_mipmaps{};
    Texture* instance = nullptr;
    /// 1 once bound, 0 after FreeTexture or after a load discarded the wrapper.
    int exists = 0;

    // --- type-level state ---
    /// Engine texture -> its current wrapper.
    static TPtrMap<TTexture> tex_map;
    static TList<TTexture> tex_list;
    static TList<TTexture> tex_list_all;
    static int tex_list_id;
    static int tex_list_all_id;

    TTexture();
    ~TTexture() override;

    // --- binding ---
    /// Wraps inst and registers the wrapper (replacing an earlier one); null for a null address.
    static std::shared_ptr<TTexture> CreateObject(Texture* inst);
    /// Drops inst's registry entry; the engine texture is left alone. Returns 0.
    static int FreeObject(Texture* inst);
    /// Frees a texture made with NewTexture that no list holds and nothing else has seen (a texture made to load
    /// into that the load did not keep): unregistered, exists 0, its bare engine texture deleted. The engine's
    /// FreeTexture leaves such a texture alone.
    static void Discard(const std::shared_ptr<TTexture>& tex);
    /// The registered wrapper of inst, or null.
    static std::shared_ptr<TTexture> GetObject(Texture* inst);
    /// The engine texture of a live wrapper; null for Null and for a freed or discarded wrapper.
    static Texture* GetInstance(const TTexture* obj);
    static Texture* GetInstance(const std::shared_ptr<TTexture>& obj) { return GetInstance(obj.get()); }
    /// The registered wrapper of inst, made when there is none (null for null).
    static std::shared_ptr<TTexture> Wrap(Texture* inst);
    /// Start values of the type-level state (module set-up and test reset).
    static void InitStatics();
    /// The API side of clearing the world's textures, run before the engine frees them: every listed texture's
    /// wrapper is unregistered and marked freed, and both mirrors are emptied.
    static void ClearListedTextures();

    /// Binds the fields to the engine texture, mirrors it into both lists; exists becomes 1.
    int InitFields();

    // --- mirrored lists ---
    /// One mirror step of tex_list or tex_list_all; any other list: nothing.
    static int AddList_(TList<TTexture>& list);
    /// Rebuilds tex_list or tex_list_all from the engine; any other list is only emptied.
    static int CopyList_(TList<TTexture>& list);
    /// Adds the texture to one mirrored list on both sides.
    int TextureListAdd(TList<TTexture>& list);
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision could only add to the texture lists.
    /// Takes every occurrence of the texture off one engine list and one off its mirror.
    int TextureListRemove(TList<TTexture>& list);
#endif

    // --- creation, copy, freeing ---
    /// A bound wrapper of a bare engine texture (blend 2, no GL name, in no list).
    static std::shared_ptr<TTexture> NewTexture();
    /// A texture of the given size with one GL name and no image yet; frames is not used.
    static std::shared_ptr<TTexture> CreateTexture(int width, int height, int flags = 9, int frames = 1);
    /// A new texture sharing this one's GL names; wrapped as the receiver's type.
    std::shared_ptr<TTexture> Copy();
    /// Releases the texture (the engine keeps it while another identical load uses it). A second call does nothing.
    int FreeTexture();

    // --- properties ---
#if !GRELMOTH_EARLIER_REVISION
    // The earlier revision has no public level count: only no_mipmaps carries it.
    /// Levels of a full mipmap chain for the larger side; 0 for a texture without size.
    int Mipmaps();
#endif
    int AlphaDiscard(float alpha);
    int TextureFlags(int flags);
    int TextureGLTexEnvi(int target, int pname, int param);
    int TextureGLTexEnvf(int target, int pname, float param);
    int TextureMultitex(float factor);
    int TextureBlend(int blend);
    int TextureCoords(int coords);
    int ScaleTexture(float u_scale, float v_scale);
    int PositionTexture(float u_pos, float v_pos);
    int RotateTexture(float ang);
    int TextureWidth();
    int TextureHeight();
    std::string TextureName();
    int SetCubeFace(int face);
    int SetCubeMode(int mode);
    int FilterFlags();
    /// The characters of file or file_abs when strPtr is that field's current value; "" otherwise.
    std::string GetString(const char* strPtr);
    /// Stores strValue in file or file_abs when strPtr is that field's current value; nothing otherwise.
    int SetString(const char* strPtr, const std::string& strValue);
    /// A loaded texture with the receiver's file name, flags and blend (possibly the receiver), or Null.
    std::shared_ptr<TTexture> TexInList();
    /// The wrapper of the texture in slot index of brush; Null for an empty slot or an unwrapped texture.
    static std::shared_ptr<TTexture> GetBrushTexture(const std::shared_ptr<TBrush>& brush, int index);
    static int TextureFilter(const std::string& match_text, int flags);
    static int ClearTextureFilters();

    // --- loading pipeline ---
    static std::shared_ptr<TTexture> LoadTexture(const std::string& file, int flags = 1,
                                                 std::shared_ptr<TTexture> tex = nullptr);
    static std::shared_ptr<TTexture> LoadAnimTexture(const std::string& file, int flags, int frame_width,
                                                     int frame_height, int first_frame, int frame_count,
                                                     std::shared_ptr<TTexture> tex = nullptr);
    /// Loads a picture, a strip of frames (a frame size of at least 1 x 1) or, with flag 128, a cube map.
    /// Null when the file is not found or its picture cannot be used.
    static std::shared_ptr<TTexture> LoadAnimTextureStream(const std::string& url, int flags, int frame_width,
                                                           int frame_height, int first_frame, int frame_count,
                                                           std::shared_ptr<TTexture> tex = nullptr);
    /// A stream object is not a file name: it never loads.
    static std::shared_ptr<TTexture> LoadAnimTextureStream(const platform::StreamPtr& url, int flags, int frame_width,
                                                           int frame_height, int first_frame, int frame_count,
                                                           std::shared_ptr<TTexture> tex = nullptr);
    /// Six faces of frame_width x frame_height from the strip, by TGlobal's cube-map tables.
    static std::shared_ptr<TTexture> LoadCubeMapTextureStream(const std::string& url, int flags, int frame_width,
                                                              int frame_height, int first_frame, int frame_count,
                                                              std::shared_ptr<TTexture> tex = nullptr);
    /// 1 when file opens as given or by its bare name (file then becomes the bare name), else 0.
    static int FileFind(std::string& file);
    /// The absolute path of file with forward slashes.
    static std::string FileAbs(const std::string& file);

    // --- pixmap passes ---
    /// Texture flag 4 when the sampled alpha is all 0 or all 255, else 2.
    static int CheckAlpha(const platform::PixmapPtr& map);
    /// Pixels darker than alpha * 255 take their brightness as alpha.
    static platform::PixmapPtr ApplyAlpha(const platform::PixmapPtr& map, float alpha);
    /// Pixels whose colour is the key (compared with bits 0-7, 8-15 and 16-23 of the ARGB value) become clear.
    static platform::PixmapPtr ApplyMask(const platform::PixmapPtr& map, int maskred, int maskgrn, int maskblu);
    /// The pixmap itself when both sides are powers of two, else a resized copy.
    static platform::PixmapPtr AdjustPixmap(const platform::PixmapPtr& pixmap);
    /// The smallest power of two not below n; 1 for n <= 1.
    static int Pow2Size(int n);

    // --- render to texture ---
    int BufferToTex(unsigned char* buffer, int frame = 0);
    int TexToBuffer(unsigned char* buffer, int frame = 0);
    int BackBufferToTex(int frame = 0);
    /// The camera's picture into the texture, by the engine on GL 2.1 and later, else by this layer.
    int CameraToTex(const std::shared_ptr<TCamera>& cam, int frame = 0);
    /// The depth of the camera's picture, or of the window for Null, into the texture.
    int DepthBufferToTex(const std::shared_ptr<TCamera>& cam = nullptr);
    /// This layer's framebuffer path of CameraToTex.
    int CameraToTexEXT(const std::shared_ptr<TCamera>& cam, int frame = 0);
    /// This layer's path of DepthBufferToTex: the texture receives depth in both branches.
    int DepthBufferToTexEXT(const std::shared_ptr<TCamera>& cam, int frame = 0);

private:
    /// Levels of a full mipmap chain for the larger side (0 without size): what no_mipmaps holds.
    int MipLevels();
    /// The engine texture of a live receiver; raises the null-object error of operation otherwise.
    Texture* Live(const char* operation) const;
    /// Lifts every entry of the wrapper off both mirrors and both engine lists (the undo of a listing).
    void Unlist();
    /// Deletes the framebuffer and renderbuffer of this layer's path.
    void ReleaseOwnFramebuffer();
    /// Binds this layer's framebuffer for the texture and attaches its depth buffer (storage kind 1 colour,
    /// 2 depth); false when there is nothing to render into.
    bool BindOwnFramebuffer(int kind);
    /// Renders cam into the bound framebuffer and puts the bindings back.
    void RenderOwnFramebuffer(const std::shared_ptr<TCamera>& cam, unsigned target);

    /// This layer's framebuffer and renderbuffer names.
    std::array<unsigned, 2> own_framebuffer{};
    /// What this layer last gave the texture as storage: 0 nothing, 1 colour, 2 depth.
    int own_storage = 0;
};
