#pragma once
// The object layer's 3DS keyframe reader: every object of the editor section becomes a surface of one mesh "ROOT"
// (static loads) or a child mesh of it (animated loads), painted from the file's materials; the keyframer section
// is walked, and its dummy nodes become empty meshes. In the earlier revision it is the only 3DS reader.
#include "engine/readers/ByteReader.h"
#include "inc/T3DSChunks.h"
#include "inc/TObject.h"
#include "platform/BuildVariant.h"
#include "platform/Stream.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TEntity;
class TMatrix;
class TMesh;
class TSurface;
class TTexture;

/// The header of one chunk.
class TChunk : public TObject {
public:
    int id = 0;
    int size = 0;
    /// The position just past the chunk.
    int64_t endchunk = 0;
    static std::shared_ptr<TChunk> Create(int id, int size, int64_t endchunk);
};

/// One animation key: position, rotation (angle and axis) and scale.
class TAnimKey : public TObject, public std::enable_shared_from_this<TAnimKey> {
public:
    std::vector<float> pos, rot, size;
    std::shared_ptr<TAnimKey> Create(const std::vector<float>& ipos, const std::vector<float>& irot,
                                     const std::vector<float>& isize);
    std::shared_ptr<TAnimKey> Empty();
    std::shared_ptr<TAnimKey> Interpolate(const std::shared_ptr<TAnimKey>& other, float time);
};

// The reader is T3DS2 beside the static reader T3DS; the earlier revision has no static reader and calls this one
// T3DS. The class is written once, under whichever name the build gives it.
#if GRELMOTH_EARLIER_REVISION
#define GRELMOTH_T3DS_KEYFRAME_READER T3DS
#else
#define GRELMOTH_T3DS_KEYFRAME_READER T3DS2
#endif

/// One load of a 3DS model with its keyframer section.
class GRELMOTH_T3DS_KEYFRAME_READER : public TObject {
public:
    static constexpr int CHUNK_RGB3F = 0x0010, CHUNK_RGB3B = 0x0011, CHUNK_RGBGAMMA3B = 0x0012,
                         CHUNK_RGBGAMMA3F = 0x0013;
    static constexpr int CHUNK_PERCENTI = 0x0030, CHUNK_PERCENTF = 0x0031;
    static constexpr int CHUNK_MAIN = 0x4D4D, CHUNK_M3DVERSION = 0x0002, CHUNK_3DEDITOR = 0x3D3D,
                         CHUNK_KEYFRAMER = 0xB000, CHUNK_MASTERSCALE = 0x0100;
    static constexpr int CHUNK_BKGCOLOR = 0x1200, CHUNK_AMBCOLOR = 0x2100;
    static constexpr int CHUNK_OBJECTBLOCK = 0x4000, CHUNK_TRIMESH = 0x4100, CHUNK_VERTEXLIST = 0x4110,
                         CHUNK_FACELIST = 0x4120, CHUNK_FACEMATLIST = 0x4130, CHUNK_MAPLIST = 0x4140,
                         CHUNK_SMOOTHLIST = 0x4150, CHUNK_TRANSMATRIX = 0x4160;
    static constexpr int CHUNK_LIGHT = 0x4600, CHUNK_SPOTLIGHT = 0x4610, CHUNK_CAMERA = 0x4700;
    static constexpr int CHUNK_MATBLOCK = 0xAFFF, CHUNK_MATNAME = 0xA000, CHUNK_AMBIENT = 0xA010,
                         CHUNK_DIFFUSE = 0xA020, CHUNK_SPECULAR = 0xA030, CHUNK_SHININESS = 0xA040,
                         CHUNK_SHININESSSTRENGTH = 0xA041, CHUNK_TRANSPARENCY = 0xA050, CHUNK_TRANSFALLOFF = 0xA052,
                         CHUNK_REFLECTIONBLUR = 0xA053, CHUNK_TWOSIDED = 0xA081, CHUNK_ADDTRANSPARENCY = 0xA083,
                         CHUNK_SELFILLUM = 0xA084, CHUNK_WIREFRAMEON = 0xA085, CHUNK_WIRETHICKNESS = 0xA087,
                         CHUNK_FACEMAP = 0xA088, CHUNK_TRANSFALLOFFIN = 0xA08A, CHUNK_SOFTEN = 0xA08C,
                         CHUNK_WIRETHICKNESSUNITS = 0xA08E, CHUNK_RENDERTYPE = 0xA100;
    static constexpr int CHUNK_TEXTUREMAP1 = 0xA200, CHUNK_SPECULARMAP = 0xA204, CHUNK_OPACITYMAP = 0xA210,
                         CHUNK_REFLECTIONMAP = 0xA220, CHUNK_BUMPMAP = 0xA230, CHUNK_TRANSFALLOFF2 = 0xA240,
                         CHUNK_REFLECTIONBLUR2 = 0xA250, CHUNK_BUMPMAPPERCENT = 0xA252, CHUNK_MAPFILENAME = 0xA300,
                         CHUNK_AUTOREFLECTION = 0xA310, CHUNK_TEXTUREMAP2 = 0xA33A, CHUNK_SHININESSMAP = 0xA33C,
                         CHUNK_SELFILLUMMAP = 0xA33D, CHUNK_MASKTEXTUREMAP1 = 0xA33E, CHUNK_MASKTEXTUREMAP2 = 0xA340,
                         CHUNK_MASKOPACITYMAP = 0xA342, CHUNK_MASKBUMPMAP = 0xA344, CHUNK_MASKSHININESSMAP = 0xA346,
                         CHUNK_MASKSPECULARMAP = 0xA348, CHUNK_MASKSELFILLUMMAP = 0xA34A,
                         CHUNK_MASKREFLECTIONMAP = 0xA34C;
    static constexpr int CHUNK_MAPPARAMETERS = 0xA351, CHUNK_BLUR = 0xA353, CHUNK_MAPVSCALE = 0xA354,
                         CHUNK_MAPUSCALE = 0xA356, CHUNK_MAPUOFFSET = 0xA358, CHUNK_MAPVOFFSET = 0xA35A,
                         CHUNK_MAPROTATION = 0xA35C, CHUNK_RGBALPHATINT1 = 0xA360, CHUNK_RGBALPHATINT2 = 0xA362,
                         CHUNK_RGBTINTR = 0xA364, CHUNK_RGBTINTG = 0xA366, CHUNK_RGBTINTB = 0xA368;
    static constexpr int CHUNK_MESHINFO = 0xB002, CHUNK_FRAMES = 0xB008, CHUNK_HIERINFO = 0xB010,
                         CHUNK_INSTNAME = 0xB011, CHUNK_PIVOT = 0xB013, CHUNK_BOUNDBOX = 0xB014,
                         CHUNK_POSTRACK = 0xB020, CHUNK_ROTTRACK = 0xB021, CHUNK_SCALETRACK = 0xB022,
                         CHUNK_HIERPOS = 0xB030;

    /// One entry per tri-mesh: its mesh (animated loads) or its surface (static loads), in file order.
    std::vector<std::shared_ptr<TObject>> Objlist;
    std::map<std::string, std::shared_ptr<TTexture>> Materialmap;
    std::map<std::string, std::vector<uint8_t>> Materialcolormap;
    std::map<std::string, std::vector<float>> Materialshinemap;
    std::map<std::string, std::vector<int>> Materiallayermap;
#if GRELMOTH_EARLIER_REVISION
    // The earlier revision keys the matrices by object name: objects of one name share the last one read.
    /// Object name -> its local matrix.
    std::map<std::string, std::shared_ptr<TMatrix>> Matrixmap;
#else
    /// Object mesh (animated) or surface (static) -> its local matrix.
    std::map<const TObject*, std::shared_ptr<TMatrix>> Matrixmap;
#endif
    std::string Filepath;
    std::string Filename;
    platform::StreamPtr Stream;
    std::shared_ptr<TMesh> Root;

    GRELMOTH_T3DS_KEYFRAME_READER();
    ~GRELMOTH_T3DS_KEYFRAME_READER() override;

    /// The entry index of Objlist as an entity; null out of range and for a surface.
    std::shared_ptr<TEntity> GetObject(int index);
    /// Opens url itself, then as LoadAnim3DSFromStream.
    static std::shared_ptr<TMesh> LoadAnim3DS(const std::string& url, const std::shared_ptr<TEntity>& parent_ent_ext);
    /// The root mesh under parent_ent, or null for data that is not a sound 3DS file (nothing is left behind then,
    /// and the stream stays open for the next reader).
    std::shared_ptr<TMesh> LoadAnim3DSFromStream(const platform::StreamPtr& file, const std::string& url,
                                                 const std::shared_ptr<TEntity>& parent_ent);

private:
    ByteReader in_{nullptr, 0};
    bool animated_ = false;
    /// Map values of the texture map last read, applied to the material's texture once it is loaded.
    struct MapValues {
        bool has[5] = {};
        float value[5] = {};
    } map_values_;
#if GRELMOTH_EARLIER_REVISION
    /// The object each keyframer node names, by node order (null when it names none).
    std::vector<std::shared_ptr<TEntity>> node_objects_;
#endif

    TChunk ReadChunk(size_t limit);
    t3ds::Body BodyOf(const TChunk& chunk, size_t data) const;
    /// Walks the chunks from the position up to endchunk; handle returns false for an id it does not take.
    template <class Handle> void Walk(size_t endchunk, Handle handle);
    std::string ParseString(t3ds::Body& body);
    int ParseVertexList(const std::shared_ptr<TSurface>& surface, t3ds::Body& body);
    int ParseMapList(const std::shared_ptr<TSurface>& surface, t3ds::Body& body);
    int ParseFaceMatList(const std::shared_ptr<TSurface>& surface, t3ds::Body& body);
    int ParseFaceList(const std::shared_ptr<TSurface>& surface, size_t endchunk);
    std::string ParseMap(size_t endchunk);
    int ParseTriMesh(const std::shared_ptr<TMesh>& mesh, size_t endchunk);
    void ParseAnimKeys(t3ds::Body& body, int chunk_id);
    int ParseMeshInfo(size_t endchunk);
    int ParseObject(size_t endchunk);
    float ParsePercent(size_t endchunk);
    std::array<uint8_t, 3> ParseColor(size_t endchunk);
    int ParseMaterial(size_t endchunk);
    int ParseKeyFrames(size_t endchunk);
    int ParseScene(size_t endchunk);
    std::shared_ptr<TMesh> ParseFile(const std::shared_ptr<TEntity>& parent_ent);
    void VertexPass();
#if GRELMOTH_EARLIER_REVISION
    /// Divides the axes of every object matrix by the largest axis length among them when that exceeds 1.
    void ScaleMatricesDown();
#endif
    void Log(const std::string& line) const;
};
