#include "inc/TMeshLoader.h"

#include "engine/api/Functions.h"
#include "engine/readers/File.h"
#include "inc/LoaderSettings.h"
#include "inc/T3DS.h"
#include "inc/T3DS2.h"
#include "inc/TB3D.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TMD2.h"
#include "inc/TMatrix.h"
#include "inc/TMesh.h"
#include "inc/functions/LoaderCommands.h"
#include "platform/BuildVariant.h"
#include "platform/DebugLog.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <sys/stat.h>

std::shared_ptr<TMeshLoader> mesh_loaders;

namespace {

/// True when the Mesh_Loader setting lets the loader of bit act (0 lets every loader act).
bool LoaderAllowed(int bit) {
    return TGlobal::Mesh_Loader == 0 || (TGlobal::Mesh_Loader & bit) != 0;
}

int KnownExtension(const std::string& extension) {
    const std::string ext = LoaderWord(extension);
    return ext == "b3d" || ext == "md2" || ext == "3ds" ? 1 : 0;
}

/// Lends the chain's open file to the engine's file layer while its reader runs, so the file is opened once a
/// load. Only when the reader would open the same file: a path with backslashes is opened by the chain as written
/// first, so it is lent only when no file is named so.
class LendToEngine {
public:
    LendToEngine(const platform::StreamPtr& file, const std::string& url) {
        int64_t size = -1;
        std::FILE* stream = file ? platform::StreamFile(*file, &size) : nullptr;
        if (!stream) return;
        path_ = platform::WithSlashes(url);
        struct stat info;
        if (path_ != url && stat(url.c_str(), &info) == 0) return;
        lent_.emplace(path_, stream, size);
    }

private:
    std::string path_;
    std::optional<LentFile> lent_;
};

using LoadStep = std::shared_ptr<TMesh> (TMeshLoader::*)(const platform::StreamPtr&, const std::string&,
                                                         const std::shared_ptr<TEntity>&);

// Opens url once and offers it to each loader in turn from the same start, until one gives a mesh.
std::shared_ptr<TMesh> LoadThroughChain(const std::string& url, const std::shared_ptr<TEntity>& parent, LoadStep step) {
    platform::StreamPtr file = platform::LittleEndianStream(platform::ReadFile(url));
    if (!file) {
        if (TGlobal::Log_Mesh) platform::DebugLog(" Invalid " + platform::ExtractExt(url) + " stream: " + url);
        return nullptr;
    }
    const int64_t start = file->Pos();
    if (start == -1) {
        file->Close();
        return nullptr;
    }
    std::shared_ptr<TMesh> mesh;
    for (std::shared_ptr<TMeshLoader> loader = mesh_loaders; loader && !mesh; loader = loader->_succ) {
        file->Seek(start);
        // A read past the end counts as no mesh from this loader; any other error goes to the caller.
        try {
            mesh = ((*loader).*step)(file, url, parent);
        } catch (const platform::TStreamReadException&) {
            mesh = nullptr;
        } catch (const platform::TStreamWriteException&) {
            mesh = nullptr;
        }
    }
    file->Close();
    return mesh;
}

} // namespace

// --- the abstract loader ---

int TMeshLoader::CanLoadMesh(const std::string&) {
    throw RuntimeError("Attempt to call abstract method TMeshLoader.CanLoadMesh");
}

std::shared_ptr<TMesh> TMeshLoader::LoadMesh(const platform::StreamPtr&, const std::string&,
                                             const std::shared_ptr<TEntity>&) {
    throw RuntimeError("Attempt to call abstract method TMeshLoader.LoadMesh");
}

std::shared_ptr<TMesh> TMeshLoader::LoadAnimMesh(const platform::StreamPtr&, const std::string&,
                                                 const std::shared_ptr<TEntity>&) {
    throw RuntimeError("Attempt to call abstract method TMeshLoader.LoadAnimMesh");
}

void TMeshLoader::Register(const std::shared_ptr<TMeshLoader>& loader) {
    loader->_succ = mesh_loaders;
    mesh_loaders = loader;
}

void TMeshLoader::InitChain() {
    if (mesh_loaders) return;
    Register(std::make_shared<TMeshLoaderHalcyx>());
    Register(std::make_shared<TMeshLoaderQnl>());
}

void TMeshLoader::ResetChain() {
    mesh_loaders.reset();
}

// --- the engine library's readers ---

int TMeshLoaderHalcyx::CanLoadMesh(const std::string& extension) {
    return KnownExtension(extension);
}

std::shared_ptr<TMesh> TMeshLoaderHalcyx::LoadMesh(const platform::StreamPtr& file, const std::string& url,
                                                   const std::shared_ptr<TEntity>& parent) {
    if (!LoaderAllowed(2)) return nullptr;
    // The engine reads the file by its path, from the stream already open.
    const LendToEngine lent(file, url);
    Entity* mesh = LoadMesh_(url.c_str(), parent ? parent->instance : nullptr);
    return TMesh::CreateObject(mesh);
}

std::shared_ptr<TMesh> TMeshLoaderHalcyx::LoadAnimMesh(const platform::StreamPtr& file, const std::string& url,
                                                       const std::shared_ptr<TEntity>& parent) {
    if (!LoaderAllowed(2)) return nullptr;
    const LendToEngine lent(file, url);
    Entity* inst = LoadAnimMesh_(url.c_str(), parent ? parent->instance : nullptr);
    std::shared_ptr<TMesh> mesh = TMesh::CreateObject(inst);
    // Everything the reader hung below the mesh gets its wrapper too.
    if (mesh) mesh->CreateAllChildren();
    return mesh;
}

// --- the API layer's own readers ---

int TMeshLoaderQnl::CanLoadMesh(const std::string& extension) {
    return KnownExtension(extension);
}

std::shared_ptr<TMesh> TMeshLoaderQnl::LoadMesh(const platform::StreamPtr& file, const std::string& url,
                                                const std::shared_ptr<TEntity>& parent) {
    if (!LoaderAllowed(1)) return nullptr;
    TGlobal::Anim_Mesh = 0;
    std::shared_ptr<TMesh> mesh = Read(file, url, parent);
    if (!mesh) return nullptr;
    // A static model starts from its parent's world matrix, or from identity at the top.
    std::shared_ptr<TEntity> mesh_parent = mesh->parent.lock();
    if (mesh_parent) {
        mesh->mat->Overwrite(mesh_parent->mat);
        mesh->UpdateMat(0);
    } else {
        mesh->UpdateMat(1);
    }
    return mesh;
}

std::shared_ptr<TMesh> TMeshLoaderQnl::LoadAnimMesh(const platform::StreamPtr& file, const std::string& url,
                                                    const std::shared_ptr<TEntity>& parent) {
    if (!LoaderAllowed(1)) return nullptr;
    TGlobal::Anim_Mesh = 1;
    return Read(file, url, parent);
}

std::shared_ptr<TMesh> TMeshLoaderQnl::Read(const platform::StreamPtr& file, const std::string& url,
                                            const std::shared_ptr<TEntity>& parent) {
    // The extension is compared as written here, unlike CanLoadMesh.
    const std::string ext = platform::ExtractExt(url);
    if (ext == "b3d") return TB3D::LoadAnimB3DFromStream(file, url, parent);
    if (ext == "md2") return TMD2::LoadMD2FromStream(file, url, parent);
    if (ext == "3ds") {
#if GRELMOTH_EARLIER_REVISION
        // The earlier revision has the keyframe reader only, under the plain name.
        return std::make_shared<T3DS>()->LoadAnim3DSFromStream(file, url, parent);
#else
        if (TGlobal::Loader_3DS2) return std::make_shared<T3DS2>()->LoadAnim3DSFromStream(file, url, parent);
        return std::make_shared<T3DS>()->Load3DSFromStream(file, url, parent);
#endif
    }
    return nullptr;
}

// --- commands ---

// A freed parent is refused before any reader runs, so no half-built model is left behind.
std::shared_ptr<TMesh> LoadMesh(const std::string& url, const std::shared_ptr<TEntity>& parent) {
    TEntity::LiveOrNull(parent, "LoadMesh");
    return LoadThroughChain(url, parent, &TMeshLoader::LoadMesh);
}

std::shared_ptr<TMesh> LoadAnimMesh(const std::string& url, const std::shared_ptr<TEntity>& parent) {
    TEntity::LiveOrNull(parent, "LoadAnimMesh");
    return LoadThroughChain(url, parent, &TMeshLoader::LoadAnimMesh);
}

std::shared_ptr<TMeshLoader> GetMeshLoader(const std::string& extension) {
    for (std::shared_ptr<TMeshLoader> loader = mesh_loaders; loader; loader = loader->_succ)
        if (loader->CanLoadMesh(extension)) return loader;
    return nullptr;
}

int MeshLoader(const std::string& meshid, int flags) {
    const std::string word = LoaderWord(meshid);
    if (word == "all") {
        TGlobal::Mesh_Loader = 0;
    } else if (IsOneOf(word, {"qnlassimp", "assimpqnl", "stream", "streams"})) {
        TGlobal::Mesh_Loader = 9;
        TGlobal::Mesh_Flags = flags;
    } else if (IsOneOf(word, {"qnl", build::kEarlierRevision ? "vq" : "native", "quindle"})) {
        TGlobal::Mesh_Loader = 1;
    } else if (IsOneOf(word, {"cpp", "lib", "library"}) || (build::kEarlierRevision && word == "c++")) {
        TGlobal::Mesh_Loader = 2;
    } else if (word == "assimp") {
        TGlobal::Mesh_Loader = 4;
        TGlobal::Mesh_Flags = flags;
    } else if (word == "assimpstream") {
        TGlobal::Mesh_Loader = 8;
        TGlobal::Mesh_Flags = flags;
#if !GRELMOTH_EARLIER_REVISION
        // The 3DS reader choice, its transform and the readers' log switches (not in the earlier revision).
    } else if (word == "3ds") {
        TGlobal::Loader_3DS2 = 0;
    } else if (word == "3ds2") {
        TGlobal::Loader_3DS2 = 1;
    } else if (word == "notrans") {
        TGlobal::Mesh_Transform = 0;
    } else if (word == "trans") {
        TGlobal::Mesh_Transform = 1;
    } else if (word == "debug" || word == "nodebug") {
        const int on = word == "debug" ? 1 : 0;
        TGlobal::Log_3DS = TGlobal::Log_B3D = TGlobal::Log_MD2 = TGlobal::Log_Assimp = on;
#endif
    } else {
        platform::DebugLog("MeshLoader: unknown word '" + meshid + "'");
    }
    return 0;
}
