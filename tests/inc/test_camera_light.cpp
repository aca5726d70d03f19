// The camera and light API types: set-up values reaching the engine, the mirrored camera and light lists
// through creation, copying, list moves and every order of freeing, and the error on a dead receiver.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/core/Light.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TPivot.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

class CameraLightTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }
};

// Collects raw pointers in list order, so expectations compare identity and order rather than
// shared ownership.
template <class T> std::vector<const TEntity*> Members(const TList<T>& list) {
    std::vector<const TEntity*> members;
    for (const auto& p : list)
        members.push_back(p.get());
    return members;
}

// The colour setters map 0 to 255 onto 0 to 1: 128 gives about 0.502 and 51 gives 0.2.
// CameraClsMode(5, 0) stores cls_color as 1, so any non-zero flag is kept as 1.
TEST_F(CameraLightTest, CameraSetUpReachesTheEngineCamera) {
    auto cam = TCamera::CreateCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(TGlobal::camera_in_use, cam);
    Camera* engine = static_cast<Camera*>(cam->instance);

    cam->CameraClsColor(255, 128, 0);
    EXPECT_FLOAT_EQ(*cam->cls_r, 1.0f);
    EXPECT_NEAR(*cam->cls_g, 0.502f, 1e-3);
    EXPECT_FLOAT_EQ(*cam->cls_b, 0.0f);
    cam->CameraClsMode(5, 0);
    EXPECT_EQ(*cam->cls_color, 1);
    EXPECT_EQ(*cam->cls_zbuffer, 0);
    cam->CameraViewport(10, 20, 300, 200);
    EXPECT_EQ((std::vector<int>{*cam->vx, *cam->vy, *cam->vwidth, *cam->vheight}),
              (std::vector<int>{10, 20, 300, 200}));
    cam->CameraRange(0.5f, 250);
    // Some checks read the engine camera's fields directly and others go through the wrapper's
    // pointers, showing that both views share the same storage.
    EXPECT_EQ(engine->range_near, 0.5f);
    EXPECT_EQ(*cam->range_far, 250.0f);
    cam->CameraZoom(2);
    EXPECT_EQ(*cam->zoom, 2.0f);
    cam->CameraProjMode(2);
    EXPECT_EQ(*cam->proj_mode, 2);
    cam->CameraFogMode(1);
    EXPECT_EQ(engine->fog_mode, 1);
    cam->CameraFogColor(0, 51, 255);
    EXPECT_FLOAT_EQ(*cam->fog_g, 0.2f);
    EXPECT_FLOAT_EQ(*cam->fog_b, 1.0f);
    cam->CameraFogRange(5, 80);
    EXPECT_EQ(*cam->fog_range_near, 5.0f);
    EXPECT_EQ(engine->fog_range_far, 80.0f);

    // The bound arrays are the engine's own.
    EXPECT_EQ(cam->mod_mat, engine->mod_mat.data());
    EXPECT_EQ(cam->proj_mat, engine->proj_mat.data());
    EXPECT_EQ(cam->Viewport, &engine->viewport[0]);
    EXPECT_EQ(cam->frustum, &engine->frustum[0][0]);

    // project_enabled is cleared by hand before the call, so the 1 read afterwards can only come
    // from CameraProject. ProjectedX and ProjectedY must agree with the bound globals.
    TCamera::InitGlobals();
    *cam->project_enabled = 0;
    cam->CameraProject(0, 0, 10);
    EXPECT_EQ(*cam->project_enabled, 1);
    EXPECT_EQ(TCamera::ProjectedX(), *TCamera::projected_x);
    EXPECT_EQ(TCamera::ProjectedY(), *TCamera::projected_y);
}

// Each new camera is appended to the mirror, and cam_list_id follows the count: it is 2 after two
// cameras.
TEST_F(CameraLightTest, CamerasAreMirroredInOrderAndMovedByTheListOperations) {
    auto first = TCamera::CreateCamera();
    auto second = TCamera::CreateCamera();
    EXPECT_EQ(Members(TCamera::cam_list), (std::vector<const TEntity*>{first.get(), second.get()}));
    EXPECT_EQ(TCamera::cam_list_id, 2);
#if !GRELMOTH_EARLIER_REVISION
    // Removing drops the camera and the id falls to 1. Adding it back appends it at the end, and
    // the engine's static list shows the same order.
    first->CameraListRemove(TCamera::cam_list);
    EXPECT_EQ(Members(TCamera::cam_list), (std::vector<const TEntity*>{second.get()}));
    EXPECT_EQ(TCamera::cam_list_id, 1);
    first->CameraListAdd(TCamera::cam_list);
    EXPECT_EQ(Members(TCamera::cam_list), (std::vector<const TEntity*>{second.get(), first.get()}));
    EXPECT_EQ(TCamera::cam_list_id, 2);
    EXPECT_EQ(StaticListEntities_(CAMERA_class, CAMERA_cam_list),
              (std::vector<Entity*>{second->instance, first->instance}));

    // Any other list is left alone on both sides.
    TList<TEntity> other;
    // Remove and add only act on the camera list itself. A foreign list stays empty and the engine
    // count stays at 2.
    first->CameraListRemove(other);
    first->CameraListAdd(other);
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(StaticListSize_(CAMERA_class, CAMERA_cam_list), 2);
#endif

    // A copy is a camera of its own, mirrored at the end.
    auto copy = second->CopyEntity();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, second);
    EXPECT_EQ(TEntity::GetObject(copy->instance), copy);
    EXPECT_EQ(Members(TCamera::cam_list).back(), copy.get());
    EXPECT_EQ(TCamera::cam_list_id, 3);

    // A rebuild gives the same mirror.
    const auto before = Members(TCamera::cam_list);
    TCamera::CopyList_(TCamera::cam_list);
    EXPECT_EQ(Members(TCamera::cam_list), before);
    EXPECT_EQ(TCamera::cam_list_id, 3);
}

TEST_F(CameraLightTest, FreeingInAnyOrderLeavesNoFreedCameraOrLightListed) {
    // Each row frees a pivot holding a camera and a light (and the pair itself) its own way.
    struct Row {
        const char* name;
        std::function<void(TPivot&, TCamera&, TLight&)> free;
    };
    // The rows cover freeing the parent alone, freeing the children before the parent, repeated
    // frees, and clearing the whole world.
    const Row rows[] = {
        {"parent first", [](TPivot& p, TCamera&, TLight&) { p.FreeEntity(); }},
        {"children first",
         [](TPivot& p, TCamera& c, TLight& l) {
             c.FreeEntity();
             l.FreeEntity();
             p.FreeEntity();
         }},
        {"twice",
         [](TPivot& p, TCamera& c, TLight& l) {
             c.FreeEntity();
             c.FreeEntity();
             p.FreeEntity();
             p.FreeEntity();
             l.FreeEntity();
         }},
        {"ClearWorld", [](TPivot&, TCamera&, TLight&) { TGlobal::ClearWorld(1, 1, 1); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A camera and a light outside the pivot are made first. After each row they must be the
        // only list members left, unless the world was cleared.
        auto keep_cam = TCamera::CreateCamera();
        auto keep_light = TLight::CreateLight(1);
        const bool cleared = std::string(row.name) == "ClearWorld";
        auto pivot = TPivot::CreatePivot();
        // The camera and the type-2 light are children of the pivot, so freeing the pivot must
        // also remove them from their lists.
        auto cam = TCamera::CreateCamera(pivot);
        auto light = TLight::CreateLight(2, pivot);
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(cam->parent.lock(), pivot);
        Entity* cam_inst = cam->instance;
        Entity* light_inst = light->instance;

        row.free(*pivot, *cam, *light);
        EXPECT_EQ(cam->exists, 0);
        EXPECT_EQ(light->exists, 0);
        EXPECT_EQ(TEntity::GetObject(cam_inst), nullptr);
        EXPECT_EQ(TEntity::GetObject(light_inst), nullptr);
        const auto cams = Members(TCamera::cam_list);
        const auto lights = Members(TLight::light_list);
        EXPECT_EQ(std::count(cams.begin(), cams.end(), cam.get()), 0);
        EXPECT_EQ(std::count(lights.begin(), lights.end(), light.get()), 0);
        // The counts stay the engine's, so the next mirror step finds the newest object.
        EXPECT_EQ(TCamera::cam_list_id, StaticListSize_(CAMERA_class, CAMERA_cam_list));
        EXPECT_EQ(TLight::light_list_id, StaticListSize_(LIGHT_class, LIGHT_light_list));
        // ClearWorld also frees the kept pair, so their survival is checked only for the other
        // rows.
        if (!cleared) {
            EXPECT_EQ(cams, (std::vector<const TEntity*>{keep_cam.get()}));
            EXPECT_EQ(lights, (std::vector<const TEntity*>{keep_light.get()}));
        }
        // A camera made after the frees must land last, which shows the mirror still steps in time
        // with the engine. The closing ClearWorld empties both lists, so the next row starts from
        // nothing.
        auto next = TCamera::CreateCamera();
        EXPECT_EQ(Members(TCamera::cam_list).back(), next.get());
        TGlobal::ClearWorld(1, 1, 1);
        EXPECT_EQ(TCamera::cam_list.Count(), 0);
        EXPECT_EQ(TLight::light_list.Count(), 0);
    }
}

TEST_F(CameraLightTest, LightSetUpReachesTheEngineLight) {
    auto light = TLight::CreateLight(3);
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(*light->light_type, 3);
    light->LightRange(50);
    EXPECT_FLOAT_EQ(*light->Range, 0.02f);
    light->LightColor(255, 0, 127.5f);
    EXPECT_FLOAT_EQ(*light->red, 1.0f);
    EXPECT_FLOAT_EQ(*light->green, 0.0f);
    EXPECT_FLOAT_EQ(*light->blue, 0.5f);
    light->LightConeAngles(10, 45);
    EXPECT_FLOAT_EQ(*light->inner_ang, 5.0f);
    EXPECT_FLOAT_EQ(static_cast<Light*>(light->instance)->outer_ang, 22.5f);
}

// Eight lights fill the engine's slots. The ninth request returns null and leaves the list
// unchanged. Freeing one drops both the count and light_list_id to 7, and then a new light can be
// made.
TEST_F(CameraLightTest, TheNinthLightIsNullUntilOneIsFreed) {
    TLight::InitGlobals();
    std::vector<std::shared_ptr<TLight>> lights;
    for (int i = 0; i < 8; ++i)
        lights.push_back(TLight::CreateLight(1));
    EXPECT_EQ(*TLight::no_lights, 8);
    EXPECT_EQ(TLight::CreateLight(1), nullptr);
    EXPECT_EQ(TLight::light_list.Count(), 8);

    lights[2]->FreeEntity();
    EXPECT_EQ(TLight::light_list.Count(), 7);
    EXPECT_EQ(TLight::light_list_id, 7);
    auto again = TLight::CreateLight(2);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Members(TLight::light_list).back(), again.get());
    again->FreeEntity();
    // A copy also takes a slot. With eight lights live again, copying the copy yields null.
    auto copy = lights[0]->CopyEntity();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(*copy->light_type, 1);
    EXPECT_EQ(Members(TLight::light_list).back(), copy.get());
    EXPECT_EQ(TLight::light_list_id, 8);
    EXPECT_EQ(copy->CopyEntity(), nullptr) << "a copy past the limit gives no light";
}

// A freed pivot or a null, passed as an argument or used as a parent, throws instead of falling
// back to the root.
TEST_F(CameraLightTest, ADeadReceiverOrArgumentIsTheRunTimeError) {
    auto cam = TCamera::CreateCamera();
    auto light = TLight::CreateLight(1);
    auto pivot = TPivot::CreatePivot();
    pivot->FreeEntity();
    EXPECT_THROW(cam->EntityInView(pivot), RuntimeError);
    EXPECT_THROW(cam->EntityInView(nullptr), RuntimeError);
    EXPECT_THROW(TCamera::CreateCamera(pivot), RuntimeError) << "a freed parent is not the root";
    EXPECT_THROW(TLight::CreateLight(1, pivot), RuntimeError);

    cam->FreeEntity();
    light->FreeEntity();
    // After the camera is freed, every call in this list must throw, including copying and list
    // moves.
    const std::vector<std::function<void()>> camera_calls = {
        [&] { cam->CameraViewport(0, 0, 1, 1); },
        [&] { cam->CameraClsColor(1, 1, 1); },
        [&] { cam->CameraRange(1, 2); },
        [&] { cam->CameraProject(0, 0, 1); },
        [&] { cam->CameraPick(1, 1); },
        [&] { cam->CopyEntity(); },
        [&] { cam->UpdateFog(); },
#if !GRELMOTH_EARLIER_REVISION
        [&] { cam->CameraListAdd(TCamera::cam_list); },
#endif
    };
    for (size_t i = 0; i < camera_calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_THROW(camera_calls[i](), RuntimeError);
    }
    // try/catch is used here so that the exact message text, which names the type and method, can
    // be checked.
    try {
        light->LightColor(1, 2, 3);
        ADD_FAILURE() << "a freed light took a colour";
    } catch (const RuntimeError& e) {
        EXPECT_EQ(std::string(e.what()), "TLight.LightColor: Attempt to access field or method of Null object");
    }
    EXPECT_THROW(light->LightRange(1), RuntimeError);
    EXPECT_THROW(light->LightConeAngles(1, 2), RuntimeError);
    EXPECT_THROW(light->CopyEntity(), RuntimeError);
    // The only camera was freed, so the mirror is empty.
    EXPECT_EQ(TCamera::cam_list.Count(), 0);
}

// Without a parent argument, a pivot is placed under TGlobal::root_ent and appended to its
// children. A copy made with top as its parent is appended after the original child.
TEST_F(CameraLightTest, PivotsAreMadeAndCopiedUnderTheGivenParent) {
    auto top = TPivot::CreatePivot();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(EntityEntity_(top->instance, ENTITY_parent), TGlobal::root_ent->instance);
    EXPECT_EQ(Members(TGlobal::root_ent->child_list).back(), top.get());
    auto child = TPivot::CreatePivot(top);
    EXPECT_EQ(child->parent.lock(), top);
    EXPECT_EQ(Members(top->child_list), (std::vector<const TEntity*>{child.get()}));

    auto copy = child->CopyEntity(top);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->instance, child->instance);
    EXPECT_EQ(Members(top->child_list), (std::vector<const TEntity*>{child.get(), copy.get()}));
    EXPECT_EQ(copy->Update(), 0);

    // Freeing top frees its copied child too. After that, both copying the child and using top as
    // a parent throw.
    top->FreeEntity();
    EXPECT_EQ(copy->exists, 0);
    EXPECT_THROW(copy->CopyEntity(), RuntimeError);
    EXPECT_THROW(TPivot::CreatePivot(top), RuntimeError);
}

} // namespace
