#pragma once
// The object layer's reader of static 3DS models: objects become surfaces of one mesh "ROOT" (or child meshes
// of it), split by material, with brushes and textures from the file's materials. The earlier revision has only
// the keyframe reader.
#include "platform/BuildVariant.h"

#if !GRELMOTH_EARLIER_REVISION
#include "engine/readers/ByteReader.h"
#include "inc/T3DSChunks.h"
#include "inc/TObject.h"
#include "platform/Stream.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TBrush;
class TEntity;
class TMatrix;
class TMesh;
class TSurface;
class TTexture;

/// One load of a 3DS model through the API types; the chunk tree is walked flatly.
class T3DS : public TObject {
public:
    static constexpr int M3D_3DS_M3DVERSION = 0x0002;
    static constexpr int M3D_3DS_RGB3F = 0x0010;
    static constexpr int M3D_3DS_RGB3B = 0x0011;
    static constexpr int M3D_3DS_RGBGAMMA3B = 0x0012;
    static constexpr int M3D_3DS_RGBGAMMA3F = 0x0013;
    static constexpr int M3D_3DS_PERCENTI = 0x0030;
    static constexpr int M3D_3DS_PERCENTF = 0x0031;
    static constexpr int M3D_3DS_MAIN = 0x4D4D;
    static constexpr int M3D_3DS_3DEDITOR = 0x3D3D;
    static constexpr int M3D_3DS_OBJECTBLOCK = 0x4000;
    static constexpr int M3D_3DS_TRIMESH = 0x4100;
    static constexpr int M3D_3DS_VERTEXLIST = 0x4110;
    static constexpr int M3D_3DS_FACELIST = 0x4120;
    static constexpr int M3D_3DS_FACEMATLIST = 0x4130;
    static constexpr int M3D_3DS_TEXCOORDS = 0x4140;
    static constexpr int M3D_3DS_TRANSMATRIX = 0x4160;
    static constexpr int M3D_3DS_BrushBLOCK = 0xAFFF;
    static constexpr int M3D_3DS_BrushNAME = 0xA000;
    static constexpr int M3D_3DS_BrushAMBIENT = 0xA010;
    static constexpr int M3D_3DS_BrushDIFFUSE = 0xA020;
    static constexpr int M3D_3DS_BrushSPECULAR = 0xA030;
    static constexpr int M3D_3DS_BrushSHININESS = 0xA040;
    static constexpr int M3D_3DS_TEXTUREMAP1 = 0xA200;
    static constexpr int M3D_3DS_TEXTUREMAP2 = 0xA33A;
    static constexpr int M3D_3DS_MAPFILENAME = 0xA300;
    static constexpr int M3D_3DS_MAPVSCALE = 0xA354;
    static constexpr int M3D_3DS_MAPUSCALE = 0xA356;
    static constexpr int M3D_3DS_MAPUOFFSET = 0xA358;
    static constexpr int M3D_3DS_MAPVOFFSET = 0xA35A;
    static constexpr int M3D_3DS_MAPROTATION = 0xA35C;

    platform::StreamPtr Stream;
    uint16_t ChunkID = 0;
    int32_t ChunkSize = 0;
    /// The current object's surface: every vertex and face of its tri-mesh.
    std::shared_ptr<TSurface> Surface;
    /// The current object's mesh (hierarchy mode).
    std::shared_ptr<TMesh> Mesh;
    std::shared_ptr<TMesh> Root;
    std::shared_ptr<TSurface> New_surface;
    std::shared_ptr<TMesh> New_mesh;
    int VertexCount = 0;
    int TriangleCount = 0;
    std::shared_ptr<TBrush> Brush;
    std::vector<std::shared_ptr<TBrush>> Brushs;
    int TextureLayer = 0;
    std::shared_ptr<TTexture> Texture;
    std::vector<int> MovedTris;
    int TrisIndex = 0;
    std::vector<std::string> ObjectNames;
    int ObjectIndex = 0;
    uint8_t Red = 0, Green = 0, Blue = 0;
    int Percent = 0;
    std::vector<std::shared_ptr<TMesh>> Meshes;
    /// Material surface (flat mode) or material mesh (hierarchy mode) -> the local axes current when it was made.
    std::map<const TObject*, std::shared_ptr<TMatrix>> MatrixMap;
    std::shared_ptr<TMatrix> New_matrix;

    T3DS();
    ~T3DS() override;

    /// Opens url itself, then as Load3DSFromStream; null when it cannot be opened.
    static std::shared_ptr<TMesh> Load3DS(const std::string& url, const std::shared_ptr<TEntity>& parent_ent_ext);
    /// The mesh "ROOT" under parent_ent, or null for data that is not a sound 3DS file (nothing is left behind
    /// then). Closes file only after a load that succeeded, so a later reader can still read a rejected one.
    std::shared_ptr<TMesh> Load3DSFromStream(const platform::StreamPtr& file, const std::string& url,
                                             const std::shared_ptr<TEntity>& parent_ent);

    /// Colour chunk data of format Format into the three bytes; another format skips the chunk.
    int ReadRGB(int Format, uint8_t& red, uint8_t& green, uint8_t& blue);
    /// Percentage chunk data of format Format; another format skips the chunk and gives 0.
    int ReadPercent(int Format, int& percent);

private:
    ByteReader in_{nullptr, 0};
    t3ds::Header chunk_;
    bool hierarchy_ = false;
    bool check_surface_ = false;
    /// Every surface made for the material list being read (a list too big for one surface goes on in more).
    std::vector<std::shared_ptr<TSurface>> list_surfaces_;
    /// The objects' own meshes (hierarchy mode), so the faces they keep get normals too.
    std::vector<std::shared_ptr<TMesh>> object_meshes_;
    std::string dir_;

    /// Reads the next header into ChunkID and ChunkSize; false at the end of the data.
    bool ReadChunk();
    /// Moves to the end of the current chunk.
    int SkipChunk();
    t3ds::Body ChunkBody() const;
    /// Goes on after what was read of the current chunk's data (its children follow).
    void Enter(const t3ds::Body& body);

    void Walk();
    int ReadVertexList();
    int ReadFaceList();
    int ReadTexCoords();
    int ReadTransMatrix();
    int ReadFaceMatList();
    int LoadMap(const std::string& Dir, const std::string& Filepath);
    int ReadMap(int Layer);
    int ReadTriMesh();
    int ReadBrushBlock();
    void ReadDiffuse();
    void ReadMapValue();
    /// Takes the faces copied into material surfaces out of the object's surface; drops it when none remain.
    void CloseSurface();
    /// A new surface for a material list: of Root (flat) or of a new mesh named after the object (hierarchy).
    std::shared_ptr<TSurface> NewListSurface(bool new_mesh);
    void EndPass();
    /// Frees what a load that failed half-way had built.
    void Undo();
    void Log(const std::string& line) const;
};
#else
// The earlier revision's only 3DS stream reader, the keyframe reader, carries this name.
#include "inc/T3DS2.h"
#endif
