#pragma once
#include "inc/TEntity.h"

/// Wrapper of an engine mesh; the base of the sprite (and later the other mesh-derived) wrappers.
class TMesh : public TEntity {
public:
    TList<TEntity> surf_list;
    TList<TEntity> anim_surf_list;
    TList<TEntity> bones;
    int surf_list_id = 0;
    int anim_surf_list_id = 0;
    int bones_id = 0;

    TMesh();
    ~TMesh() override;
    /// Wraps a mesh or any mesh-derived object with the type of its own class (a sprite gets a TSprite).
    static std::shared_ptr<TMesh> CreateObject(Entity* inst);
    static bool Accepts(int class_id) {
        return class_id == MESH_class || class_id == SPRITE_class || class_id == FLUID_class ||
               class_id == VOXELSPRITE_class || class_id == PARTICLEBATCH_class;
    }
};
