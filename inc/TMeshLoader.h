#pragma once
// The chain of mesh loaders that LoadMesh and LoadAnimMesh offer an opened model file to, and the MeshLoader
// word that decides which of them may act.
#include "inc/TObject.h"
#include "platform/Stream.h"

#include <memory>
#include <string>

class TEntity;
class TMesh;

/// One loader of the chain; the newest one stands at the head.
class TMeshLoader : public TObject {
public:
    /// The next loader; null ends the chain.
    std::shared_ptr<TMeshLoader> _succ;

    /// 1 when the loader knows the extension (given without its dot, any letter case).
    virtual int CanLoadMesh(const std::string& extension);
    /// A model for static use from file (positioned at its start), or null.
    virtual std::shared_ptr<TMesh> LoadMesh(const platform::StreamPtr& file, const std::string& url,
                                            const std::shared_ptr<TEntity>& parent);
    /// A model with its hierarchy and animation, or null.
    virtual std::shared_ptr<TMesh> LoadAnimMesh(const platform::StreamPtr& file, const std::string& url,
                                                const std::shared_ptr<TEntity>& parent);

    /// Puts loader at the head of the chain.
    static void Register(const std::shared_ptr<TMeshLoader>& loader);
    /// Builds the standard chain (engine readers, then the API layer's own readers at the head); idempotent.
    static void InitChain();
    /// Drops the chain (tests).
    static void ResetChain();
};

/// Hands the file's path to the engine library's readers.
class TMeshLoaderHalcyx : public TMeshLoader {
public:
    int CanLoadMesh(const std::string& extension) override;
    std::shared_ptr<TMesh> LoadMesh(const platform::StreamPtr& file, const std::string& url,
                                    const std::shared_ptr<TEntity>& parent) override;
    std::shared_ptr<TMesh> LoadAnimMesh(const platform::StreamPtr& file, const std::string& url,
                                        const std::shared_ptr<TEntity>& parent) override;
};

/// Reads B3D, MD2 and 3DS data from the stream with the API layer's own readers.
class TMeshLoaderQnl : public TMeshLoader {
public:
    int CanLoadMesh(const std::string& extension) override;
    std::shared_ptr<TMesh> LoadMesh(const platform::StreamPtr& file, const std::string& url,
                                    const std::shared_ptr<TEntity>& parent) override;
    std::shared_ptr<TMesh> LoadAnimMesh(const platform::StreamPtr& file, const std::string& url,
                                        const std::shared_ptr<TEntity>& parent) override;

private:
    std::shared_ptr<TMesh> Read(const platform::StreamPtr& file, const std::string& url,
                                const std::shared_ptr<TEntity>& parent);
};

/// The head of the chain; null before InitChain.
extern std::shared_ptr<TMeshLoader> mesh_loaders;
