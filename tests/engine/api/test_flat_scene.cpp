// The scene-side flat functions: world, hierarchy, transforms, appearance, animation, cameras and lights.
#include "engine/api/Functions.h"
#include "engine/core/Bone.h"
#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Light.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Texture.h"
#include "support/FlatTable.h"

#include <string>

namespace {

using FlatScene = EngineTest;

TEST_F(FlatScene, CallsLeaveTheEngineAsTheirRowsSay) {
    RunRows({
        {"PositionEntity_ global 256 reads as off, 1 as on",
         [] {
             // The parent sits at x 10 and e is its child, so e's local and world x differ by 10.
             Pivot* parent = CreatePivot_(nullptr);
             PositionEntity_(parent, 10, 0, 0, 0);
             Pivot* e = CreatePivot_(parent);
             int wide = 256;
             // Global 256 behaves like 0: e's local x becomes 1 and its world x (read with global
             // 1) is 11. Reading with 256 likewise gives the local value.
             PositionEntity_(e, 1, 2, 3, wide);
             EXPECT_FLOAT_EQ(EntityX_(e, 1), 11);
             EXPECT_FLOAT_EQ(EntityX_(e, wide), 1);
             // With global 1, world x is set to 1, so the local x becomes 1 - 10 = -9.
             PositionEntity_(e, 1, 2, 3, 1);
             EXPECT_FLOAT_EQ(EntityX_(e, 1), 1);
             EXPECT_FLOAT_EQ(EntityX_(e, 0), -9);
         }},
        {"ClearWorld_ 0, 1, 0 changes nothing; 1, 0, 0 frees the entities",
         [] {
             // A pivot with a cube child makes two entities, of which only the pivot is a direct
             // child of the root.
             CreateCube_(CreatePivot_(nullptr));
             // With a first argument of 0 both entries stay. Only the call with 1 first empties
             // the entity list and leaves the root with no children.
             ClearWorld_(0, 1, 0);
             EXPECT_EQ(Entity::entity_list.size(), 2u);
             EXPECT_EQ(CountChildren_(Global::root_ent), 1);
             ClearWorld_(1, 0, 0);
             EXPECT_TRUE(Entity::entity_list.empty());
             EXPECT_EQ(CountChildren_(Global::root_ent), 0);
         }},
        {"CreateLight_ makes no ninth light",
         [] {
             // ASSERT stops the row if any of the eight fails, since the ninth-light check depends
             // on exactly eight existing.
             for (int i = 0; i < 8; ++i)
                 ASSERT_NE(CreateLight_(2, nullptr), nullptr);
             const auto count = Entity::entity_list.size();
             // The ninth request returns null and registers nothing: neither entity_list nor
             // light_list grows past 8.
             EXPECT_EQ(CreateLight_(2, nullptr), nullptr);
             EXPECT_EQ(Entity::entity_list.size(), count);
             EXPECT_EQ(Light::light_list.size(), 8u);
         }},
        {"GetChild_ counts from 1; FindChild_ of a missing name is null",
         [] {
             Pivot* p = CreatePivot_(nullptr);
             Pivot* a = CreatePivot_(p);
             Pivot* b = CreatePivot_(p);
             NameEntity_(b, "b");
             // Children are numbered from 1 in creation order, and 3 is past the two children.
             EXPECT_EQ(GetChild_(p, 1), a);
             EXPECT_EQ(GetChild_(p, 2), b);
             EXPECT_EQ(GetChild_(p, 3), nullptr);
             // FindChild_ matches the name set by NameEntity_.
             EXPECT_EQ(FindChild_(p, "b"), b);
             EXPECT_EQ(FindChild_(p, "nobody"), nullptr);
             EXPECT_EQ(GetParent_(a), p);
         }},
        {"EntityName_ and EntityClass_ give the stored text",
         [] {
             Pivot* p = CreatePivot_(nullptr);
             NameEntity_(p, "door");
             EXPECT_STREQ(EntityName_(p), "door");
             // EntityClass_ reports the concrete type as text, such as Pivot or Mesh.
             EXPECT_STREQ(EntityClass_(p), "Pivot");
             EXPECT_STREQ(EntityClass_(CreateCube_(nullptr)), "Mesh");
         }},
        {"EntityParent_ keeps the world place with global 1, not with 256",
         [] {
             Pivot* from = CreatePivot_(nullptr);
             Pivot* to = CreatePivot_(nullptr);
             PositionEntity_(to, 0, 5, 0, 0);
             Pivot* a = CreatePivot_(from);
             Pivot* b = CreatePivot_(from);
             // a is moved with global 1, so it keeps its world y of 0 under the new parent at y 5.
             // b is moved with 256, so it keeps its local y of 0 and ends at world y 5.
             EntityParent_(a, to, 1);
             int wide = 256;
             EntityParent_(b, to, wide);
             EXPECT_FLOAT_EQ(EntityY_(a, 1), 0);
             EXPECT_FLOAT_EQ(EntityY_(b, 1), 5);
         }},
        {"NewBone_ makes a new bone whichever mesh is passed; CreateBone_ lists its bone in the mesh",
         [] {
             Mesh* m = CreateMesh_(nullptr);
             // Neither new bone is attached, whichever mesh is passed: they are distinct, have no
             // parent and are not added to m->bones, so the test deletes them.
             Bone* a = NewBone_(m);
             Bone* b = NewBone_(nullptr);
             EXPECT_NE(a, b);
             EXPECT_EQ(a->parent, nullptr);
             EXPECT_TRUE(m->bones.empty());
             delete a;
             delete b;
             // CreateBone_ with m as both arguments lists exactly one bone in m->bones.
             Bone* made = CreateBone_(m, m);
             ASSERT_EQ(m->bones.size(), 1u);
             EXPECT_EQ(m->bones[0], made);
             EXPECT_STREQ(EntityClass_(made), "Bone");
         }},
        {"CopyEntity_ hangs the copy under the parent; FreeEntity_ frees the subtree",
         [] {
             Pivot* holder = CreatePivot_(nullptr);
             Mesh* cube = CreateCube_(nullptr);
             // The cube gets a pivot child, so the copy carries a copied child as well.
             CreatePivot_(cube);
             Entity* copy = CopyEntity_(cube, holder);
             EXPECT_EQ(GetParent_(copy), holder);
             EXPECT_EQ(CountChildren_(copy), 1);
             // Freeing holder removes holder, the copy and the copy's child, leaving the original
             // cube and its pivot as the 2 remaining entities.
             FreeEntity_(holder);
             EXPECT_EQ(Entity::entity_list.size(), 2u);
         }},
        {"VectorPitch_ and VectorYaw_",
         [] {
             // Up is positive: +y gives 90, -y gives -90, a horizontal vector gives 0, and an
             // equal climb and run gives 45.
             EXPECT_FLOAT_EQ(VectorPitch_(0, 1, 0), 90);
             EXPECT_FLOAT_EQ(VectorPitch_(0, -1, 0), -90);
             EXPECT_FLOAT_EQ(VectorPitch_(1, 0, 0), 0);
             EXPECT_NEAR(VectorPitch_(1, 1, 0), 45, 1e-4);
             // +z is yaw 0, +x is -90 and -x is 90. The y of 7 in the last case still gives 90.
             EXPECT_FLOAT_EQ(VectorYaw_(0, 0, 1), 0);
             EXPECT_FLOAT_EQ(VectorYaw_(1, 0, 0), -90);
             EXPECT_FLOAT_EQ(VectorYaw_(-1, 7, 0), 90);
         }},
        {"TFormPoint_ between an entity and world space fills the TFormed results",
         [] {
             Pivot* p = CreatePivot_(nullptr);
             PositionEntity_(p, 1, 2, 3, 0);
             TurnEntity_(p, 0, 90, 0, 0);
             // p sits at (1, 2, 3) and is yawed 90, which swings local +z onto world -x. The local
             // point (0, 0, 1) therefore lands at world x 1 - 1 = 0, with y 2 and z 3.
             TFormPoint_(0, 0, 1, p, nullptr);
             EXPECT_NEAR(TFormedX_(), 0, 1e-5);
             EXPECT_NEAR(TFormedY_(), 2, 1e-5);
             EXPECT_NEAR(TFormedZ_(), 3, 1e-5);
             // A vector keeps only its direction: local +x turns onto world +z, and p's
             // translation is not added (z is 1, not 4).
             TFormVector_(1, 0, 0, p, nullptr);
             EXPECT_NEAR(TFormedZ_(), 1, 1e-5);
         }},
        {"Appearance setters reach the entity alone",
         [] {
             Pivot* p = CreatePivot_(nullptr);
             Pivot* child = CreatePivot_(p);
             // Colour channels are stored divided by 255: 255 becomes 1 and 51 becomes 0.2.
             EntityColor_(p, 255, 51, 0);
             EntityAlpha_(p, 0.25f);
             EntityBlend_(p, 3);
             EntityFX_(p, 1);
             EntityOrder_(p, -2);
             EntityShininess_(p, 0.5f);
             EXPECT_FLOAT_EQ(p->brush.red, 1);
             EXPECT_FLOAT_EQ(p->brush.green, 0.2f);
             EXPECT_FLOAT_EQ(p->brush.alpha, 0.25f);
             EXPECT_EQ(p->brush.blend, 3);
             EXPECT_EQ(p->brush.fx, 1);
             EXPECT_EQ(p->order, -2);
             EXPECT_FLOAT_EQ(p->brush.shine, 0.5f);
             // The child keeps its defaults (green 1, blend 0, order 0), so these setters do not
             // reach children.
             EXPECT_FLOAT_EQ(child->brush.green, 1);
             EXPECT_EQ(child->brush.blend, 0);
             EXPECT_EQ(child->order, 0);
             HideEntity_(p);
             EXPECT_EQ(p->hide, 1);
             ShowEntity_(p);
             EXPECT_EQ(p->hide, 0);
         }},
        {"EntityTexture_ and PaintEntity_ fill the entity's brush",
         [] {
             Pivot* p = CreatePivot_(nullptr);
             Texture* t = NewTexture_();
             // The last argument 2 selects slot 2 of the brush's tex array.
             EntityTexture_(p, t, 0, 2);
             EXPECT_EQ(p->brush.tex[2], t);
             Brush* b = CreateBrush_(0, 255, 0);
             // PaintEntity_ replaces the whole brush: red comes from the brush (0), and slot 2 is
             // cleared because the brush has no texture there.
             PaintEntity_(p, b);
             EXPECT_FLOAT_EQ(p->brush.red, 0);
             EXPECT_EQ(p->brush.tex[2], nullptr);
             FreeBrush_(b);
             delete t;
         }},
        {"Animating_ stays 1 while a transition runs after the mode went to 0",
         [] {
             Pivot* p = CreatePivot_(nullptr);
             // A fresh pivot is not animating. A non-zero anim_trans alone makes Animating_ return
             // 1, and so does anim_mode 2 with no transition.
             EXPECT_EQ(Animating_(p), 0);
             p->anim_trans = 3;
             EXPECT_EQ(Animating_(p), 1);
             p->anim_trans = 0;
             p->anim_mode = 2;
             EXPECT_EQ(Animating_(p), 1);
             p->anim_seq = 4;
             EXPECT_EQ(AnimSeq_(p), 4);
         }},
        {"Camera setters store their values; AmbientLight_ scales by 1/255",
         [] {
             Camera* c = CreateCamera_(nullptr);
             CameraViewport_(c, 1, 2, 30, 40);
             // The clear colour is scaled by 1/255, so cls_b holds 51/255 = 0.2.
             CameraClsColor_(c, 255, 0, 51);
             // A first argument of 0 leaves cls_color at 0.
             CameraClsMode_(c, 0, 1);
             CameraRange_(c, 0.5f, 50);
             CameraZoom_(c, 2);
             CameraProjMode_(c, 2);
             CameraFogMode_(c, 1);
             CameraFogColor_(c, 0, 255, 0);
             CameraFogRange_(c, 3, 4);
             EXPECT_EQ(c->vwidth, 30);
             EXPECT_EQ(c->vheight, 40);
             EXPECT_FLOAT_EQ(c->cls_b, 0.2f);
             EXPECT_EQ(c->cls_color, 0);
             EXPECT_FLOAT_EQ(c->range_far, 50);
             EXPECT_FLOAT_EQ(c->zoom, 2);
             EXPECT_EQ(c->proj_mode, 2);
             EXPECT_EQ(c->fog_mode, 1);
             EXPECT_FLOAT_EQ(c->fog_g, 1);
             EXPECT_FLOAT_EQ(c->fog_range_far, 4);
             // CameraProjMatrix_ returns the address of the camera's own matrix.
             EXPECT_EQ(CameraProjMatrix_(c), &c->proj_mat);
             // The global ambient colour is scaled the same way: 255 becomes 1 and 51 becomes 0.2.
             AmbientLight_(255, 0, 51);
             EXPECT_FLOAT_EQ(Global::ambient_red, 1);
             EXPECT_FLOAT_EQ(Global::ambient_blue, 0.2f);
         }},
        {"Light setters: colour by 1/255, range as its reciprocal, half cone angles",
         [] {
             Light* l = CreateLight_(3, nullptr);
             LightColor_(l, 0, 255, 0);
             // A range of 4 is stored as its reciprocal, 0.25.
             LightRange_(l, 4);
             // Angles of 20 and 60 are stored halved, as 10 and 30.
             LightConeAngles_(l, 20, 60);
             EXPECT_FLOAT_EQ(l->green, 1);
             EXPECT_FLOAT_EQ(l->range, 0.25f);
             EXPECT_FLOAT_EQ(l->inner_ang, 10);
             EXPECT_FLOAT_EQ(l->outer_ang, 30);
         }},
    });
}

} // namespace
