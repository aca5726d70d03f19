#pragma once
// The API type of the engine's blob: a ball-shaped field source of a fluid.
#include "inc/TEntity.h"

#include <memory>

class TFluid;

/// Wrapper of an engine blob; no fields of its own beyond the entity's.
class TBlob : public TEntity {
public:
    TBlob();
    ~TBlob() override;
    static std::shared_ptr<TBlob> CreateObject(Entity* inst);
    static bool Accepts(int class_id) { return class_id == BLOB_class; }
    void InitFields() override;

    /// A blob named "Blob" feeding fluid (Null: none), under parent_ent (Null: the root).
    static std::shared_ptr<TBlob> CreateBlob(const std::shared_ptr<TFluid>& fluid, float radius,
                                             const std::shared_ptr<TEntity>& parent_ent = nullptr);
    /// A copy feeding the same fluid, wrapped as a TBlob; a pickable copy joins TPick::ent_list.
    std::shared_ptr<TBlob> CopyEntity(const std::shared_ptr<TEntity>& parent = nullptr);
    /// The engine's world update moves blobs; nothing to do here.
    int Update() override { return 0; }
};
