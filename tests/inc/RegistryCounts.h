/*
 * Takes a snapshot of the sizes of the object layer's registries (matrix, quaternion, brush,
 * entity, surface, animation key and texture maps) and of the engine's entity and texture lists. A
 * test calls Now() before and after repeated loads and compares the two with the defaulted ==,
 * which compares every field. The stream operator prints every count, so a failed comparison shows
 * which count differs.
 */
#pragma once
// How many objects the object layer's registries and the engine's lists hold, so a test can check that loads it
// repeats leave nothing behind.
#include "engine/core/Entity.h"
#include "engine/geometry/Texture.h"
#include "inc/TAnimationKeys.h"
#include "inc/TBrush.h"
#include "inc/TEntity.h"
#include "inc/TMatrix.h"
#include "inc/TQuaternion.h"
#include "inc/TSurface.h"
#include "inc/TTexture.h"

#include <ostream>

struct RegistryCounts {
    // The matrix and quaternion maps report size() as size_t and the other registries report
    // Count() as int, hence the two field types.
    size_t matrices = 0, quaternions = 0;
    int brushes = 0, entities = 0, surfaces = 0, keys = 0, textures = 0;
    size_t engine_entities = 0, engine_textures = 0;

    static RegistryCounts Now() {
        RegistryCounts c;
        c.matrices = TMatrix::matrix_map.size();
        c.quaternions = TQuaternion::quaternion_map.size();
        c.brushes = TBrush::brush_map.Count();
        c.entities = TEntity::ent_map.Count();
        c.surfaces = TSurface::surf_map.Count();
        c.keys = TAnimationKeys::animkeys_map.Count();
        c.textures = TTexture::tex_map.Count();
        c.engine_entities = Entity::entity_list.size();
        c.engine_textures = Texture::tex_list.size();
        return c;
    }
    bool operator==(const RegistryCounts&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const RegistryCounts& c) {
        return out << "matrices " << c.matrices << ", quaternions " << c.quaternions << ", brushes " << c.brushes
                   << ", entities " << c.entities << ", surfaces " << c.surfaces << ", keys " << c.keys << ", textures "
                   << c.textures << ", engine entities " << c.engine_entities << ", engine textures "
                   << c.engine_textures;
    }
};
