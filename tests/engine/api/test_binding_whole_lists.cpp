// Whole engine lists in one pass, the class id of an engine entity, and the iterator fetching from either end.
#include "engine/api/Binding.h"

#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Sprite.h"
#include "support/EngineFixture.h"

#include <vector>

namespace {

using BindingWholeLists = EngineTest;

TEST_F(BindingWholeLists, ListsCopyInOrderAndClassIdsNameTheOwnClass) {
    Pivot* pivot = CreatePivot_(nullptr);
    Sprite* sprite = CreateSprite_(pivot);
    Mesh* mesh = CreateMesh_(pivot);
    Camera* camera = CreateCamera_(nullptr);
    Light* light = CreateLight_(1, nullptr);
    EXPECT_EQ(StaticListEntities_(ENTITY_class, ENTITY_entity_list),
              (std::vector<Entity*>{pivot, sprite, mesh, camera, light}));
    EXPECT_EQ(EntityListEntities_(pivot, ENTITY_child_list), (std::vector<Entity*>{sprite, mesh}));
    EXPECT_EQ(StaticListEntities_(CAMERA_class, CAMERA_cam_list), (std::vector<Entity*>{camera}));
    EXPECT_EQ(StaticListEntities_(LIGHT_class, LIGHT_light_list), (std::vector<Entity*>{light}));
    EXPECT_TRUE(StaticListEntities_(GLOBAL_class, GLOBAL_width).empty());

    const std::pair<Entity*, int> rows[] = {{pivot, PIVOT_class},   {sprite, SPRITE_class}, {mesh, MESH_class},
                                            {camera, CAMERA_class}, {light, LIGHT_class},   {nullptr, 0}};
    for (const auto& [entity, class_id] : rows)
        EXPECT_EQ(EntityClassId_(entity), class_id);

    // Indices in the second half are fetched from the tail: same elements either way.
    for (int i = 0; i < 5; ++i) {
        int index = i;
        EXPECT_EQ(StaticIterListEntity_(ENTITY_class, ENTITY_entity_list, index),
                  StaticListEntities_(ENTITY_class, ENTITY_entity_list)[i]);
        EXPECT_EQ(index, i + 1);
    }
}

} // namespace
