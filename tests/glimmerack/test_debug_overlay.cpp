// The debug overlay, headless: Text calls are caught by the text sink, keys come from an input script.
#include "Glimmerack/Glimmerack.h"
#include "Glimmerack/TDebug.h"
#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Brush.h"
#include "engine/geometry/Mesh.h"
#include "engine/geometry/Sprite.h"
#include "inc/TCamera.h"
#include "inc/TEntity.h"
#include "inc/TGlobal.h"
#include "inc/TMesh.h"
#include "inc/Tessaloom.h"
#include "platform/Input.h"
#include "support/EngineFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::map<std::pair<int, int>, std::string>;

// Each test starts from reset engine and module state and catches every Text call in printed,
// keyed by its (x, y), so a later Text at the same point replaces the earlier one.
class DebugOverlayTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Modules and globals are reset and set up fresh each test; TearDown also resets TDebug's
        // statics so an index such as cno does not carry into the next test.
        ResetTessaloomModule();
        ResetGlimmerackModule();
        InitGlimmerackModule();
        TGlobal::InitGlobals();
        platform::ResetInput();
        SetTextSink([this](int x, int y, const std::string& txt) { printed[{x, y}] = txt; });
    }
    void TearDown() override {
        SetTextSink({});
        platform::ResetInput();
        TDebug::InitStatics();
        ResetTessaloomModule();
        EngineTest::TearDown();
    }

    /// Presses and releases each key once, as the window events would.
    static void Press(std::initializer_list<int> keys) {
        // Each key gets a keydown and a keyup line at time 0, so KeyHit sees one hit per key;
        // PollSystem feeds the script in before the frame.
        std::string script;
        for (int key : keys)
            script += "0 keydown " + std::to_string(key) + "\n0 keyup " + std::to_string(key) + "\n";
        platform::LoadInputScript(script);
        platform::PollSystem();
    }

    /// One overlay frame with keys pressed before it; returns what it printed.
    Lines Frame(const std::shared_ptr<TEntity>& ent, std::initializer_list<int> keys = {},
                const std::shared_ptr<TCamera>& cam = nullptr) {
        // Keys are queued before printed is cleared, then DebugEntity reads them during this
        // frame; the entity it returns is kept in selection.
        Press(keys);
        printed.clear();
        selection = TDebug::DebugEntity(ent, cam);
        return printed;
    }

    template <class T = TEntity> static std::shared_ptr<T> Wrap(Entity* e) {
        // CreateObject wraps the engine entity; the static cast assumes T matches the wrapper it
        // made, as with Wrap<TCamera> for a camera.
        return std::static_pointer_cast<T>(TEntity::CreateObject(e));
    }

    Lines printed;
    std::shared_ptr<TEntity> selection;
};

/// A root A with children B (a mesh with child C) and D: pre-order A 0, B 1, C 2, D 3.
struct SmallTree {
    // Members are built in declaration order, so A exists before B and D are parented to it, and B
    // before C.
    Pivot* a = CreatePivot_(nullptr);
    Mesh* b = CreateCube_(a);
    Pivot* c = CreatePivot_(b);
    Pivot* d = CreatePivot_(a);
    SmallTree() {
        NameEntity_(a, "A");
        NameEntity_(b, "B");
        NameEntity_(c, "C");
        NameEntity_(d, "D");
    }
};

} // namespace

TEST_F(DebugOverlayTest, NullEntityDrawsNothingReadsNoKeyAndKeepsTheState) {
    // A stale index of 2 is set to show that a null entity leaves it unchanged.
    TDebug::cno = 2;
    Press({platform::KEY_NUMADD});
    EXPECT_EQ(TDebug::DebugEntity(nullptr, nullptr), nullptr);
    EXPECT_TRUE(printed.empty());
    EXPECT_EQ(TDebug::cno, 2);
    EXPECT_EQ(TDebug::bounding_sphere, nullptr);
    // The key is still queued because a null entity returns before any key is read.
    EXPECT_EQ(platform::KeyHit(platform::KEY_NUMADD), 1);
}

TEST_F(DebugOverlayTest, KeypadWalksTheSubtreeInPreOrderAndStopsAtBothEnds) {
    SmallTree t;
    const auto a = Wrap(t.a);
    EntityColor_(t.a, 255, 0, 0);
    EntityColor_(t.b, 0, 0, 255);
    struct Step {
        int key;
        const char* header;
    };
    // Each row is the key pressed and the header expected at (0, 0) after that frame; the first
    // minus clamps at 0 and the fourth plus stays on D, index 3 of 3.
    const Step steps[] = {
        {platform::KEY_NUMSUBTRACT, "Entity: 0/3. Name: A. Class: Pivot"},
        {platform::KEY_NUMADD, "Entity: 1/3. Name: B. Class: Mesh"},
        {platform::KEY_NUMADD, "Entity: 2/3. Name: C. Class: Pivot"},
        {platform::KEY_NUMADD, "Entity: 3/3. Name: D. Class: Pivot"},
        {platform::KEY_NUMADD, "Entity: 3/3. Name: D. Class: Pivot"},
        {platform::KEY_NUMSUBTRACT, "Entity: 2/3. Name: C. Class: Pivot"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.header);
        EXPECT_EQ((Frame(a, {step.key})[{0, 0}]), step.header);
        // substr(19, 1) takes the name letter: "Entity: 0/3. Name: " is 19 characters long, so
        // index 19 holds A.
        EXPECT_EQ(EntityName_(selection->instance), std::string(step.header).substr(19, 1));
    }
    // B was left white; A, the inspected entity, is never recoloured.
    EXPECT_FLOAT_EQ(t.b->brush.red, 1);
    EXPECT_FLOAT_EQ(t.b->brush.blue, 1);
    EXPECT_FLOAT_EQ(t.a->brush.red, 1);
    EXPECT_FLOAT_EQ(t.a->brush.green, 0);
}

TEST_F(DebugOverlayTest, AnIndexFromALargerSubtreeIsClampedAndALoneEntitySelectsItself) {
    Pivot* p = CreatePivot_(nullptr);
    NameEntity_(p, "P");
    // cno 5 is past the end of a one-entity tree; the frame clamps it to 0 and the plus key cannot
    // move beyond it.
    TDebug::cno = 5;
    EXPECT_EQ((Frame(Wrap(p), {platform::KEY_NUMADD})[{0, 0}]), "Entity: 0/0. Name: P. Class: Pivot");
    EXPECT_EQ(selection->instance, static_cast<Entity*>(p));
    EXPECT_EQ(TDebug::cno, 0);
}

TEST_F(DebugOverlayTest, SurfaceSelectionStopsAtTheLastSurface) {
    Mesh* m = CreateMesh_(nullptr);
    // Surface i gets i + 1 vertices and one triangle, so the surfaces hold 1, 2 and 3 vertices: 6
    // vertices and 3 triangles in all.
    for (int i = 0; i < 3; ++i) {
        Surface* s = CreateSurface_(m, nullptr);
        for (int v = 0; v <= i; ++v)
            AddVertex_(s, 0, 0, 0, 0, 0, 0);
        AddTriangle_(s, 0, 0, 0);
    }
    const auto mesh = Wrap(m);
    Frame(mesh, {platform::KEY_NUM2});
    EXPECT_EQ(TDebug::surf_no, 1);
    // Three presses from surface 1 would reach 4; the count stops at 3, the last surface.
    Frame(mesh, {platform::KEY_NUMMULTIPLY});
    Frame(mesh, {platform::KEY_NUMMULTIPLY});
    const Lines page = Frame(mesh, {platform::KEY_NUMMULTIPLY});
    EXPECT_EQ(TDebug::surf_no, 3);
    EXPECT_EQ((page.at({0, 40})), "2. Surface Info");
    EXPECT_EQ((page.at({0, 80})), "Surface 3/3");
    EXPECT_EQ((page.at({0, 100})), "Vertices: 3/6");
    EXPECT_EQ((page.at({0, 120})), "Triangles: 1/3");
    EXPECT_EQ((page.at({0, 160})), "Alpha Enabled: 0");
    // Divide steps back one surface.
    EXPECT_EQ(Frame(mesh, {platform::KEY_NUMDIVIDE}).at({0, 80}), "Surface 2/3");
    // The surface copy holds the selected surface's one triangle in world space.
    EXPECT_EQ(CountTriangles_(TDebug::debug_surf), 1);
    // Three vertices for one triangle shows the copy gives each corner its own vertex.
    EXPECT_EQ(CountVertices_(TDebug::debug_surf), 3);
    EXPECT_EQ(Hidden_(TDebug::debug_mesh->instance), 0);
}

TEST_F(DebugOverlayTest, AMeshWithoutSurfacesShowsNoSurfaceAndHidesTheCopy) {
    const auto mesh = Wrap(CreateMesh_(nullptr));
    EXPECT_EQ((Frame(mesh, {platform::KEY_NUM2}).at({0, 80})), "No surface");
    EXPECT_EQ(TDebug::surf_no, 0);
    // With no surface to copy, the debug mesh stays hidden.
    EXPECT_EQ(Hidden_(TDebug::debug_mesh->instance), 1);
    const Lines page3 = Frame(mesh, {platform::KEY_NUM3});
    EXPECT_EQ((page3.at({0, 100})), "No surface");
    EXPECT_EQ((page3.at({200, 80})), "Entity Brush:");
}

TEST_F(DebugOverlayTest, PagesOfAPivot) {
    Pivot* p = CreatePivot_(nullptr);
    const auto pivot = Wrap(p);
    const Lines page2 = Frame(pivot, {platform::KEY_NUM2});
    // Only the header and the not-a-mesh message are printed.
    EXPECT_EQ(page2.size(), 2u);
    EXPECT_EQ((page2.at({0, 80})), "Entity is not a mesh!");
    // Mesh-only keys wait in the queue while a pivot is selected.
    Press({platform::KEY_NUMMULTIPLY});
    const Lines page3 = Frame(pivot, {platform::KEY_NUM3});
    EXPECT_EQ(TDebug::surf_no, 0);
    // The queued multiply key was not read on page 3 either, so its hit still waits.
    EXPECT_EQ(platform::KeyHit(platform::KEY_NUMMULTIPLY), 1);
    EXPECT_EQ((page3.at({0, 40})), "3. Brush Info");
    EXPECT_EQ((page3.at({0, 100})), "No surface");
    EXPECT_EQ((page3.at({200, 100})), "Name: ");
    EXPECT_EQ((page3.at({200, 120})), "Red: 1.00000000");
    EXPECT_EQ((page3.at({200, 200})), "Blend: 0");
    // Nothing at (200, 240): the brush list ends at Blend.
    EXPECT_EQ(page3.count({200, 240}), 0u);
    const Lines page4 = Frame(pivot, {platform::KEY_NUM4});
    EXPECT_EQ((page4.at({0, 40})), "3. Camera Info");
    EXPECT_EQ((page4.at({0, 80})), "Camera entity not specified!");
    // Page 5 prints exactly what page 4 prints.
    EXPECT_EQ(Frame(pivot, {platform::KEY_NUM5}), page4);
    // With several page keys, the highest wins.
    Frame(pivot, {platform::KEY_NUM3, platform::KEY_NUM1, platform::KEY_NUM2});
    EXPECT_EQ(TDebug::info, 3);
}

TEST_F(DebugOverlayTest, PositionPageSnapsTinyValuesAndPrintsNineDigits) {
    Pivot* p = CreatePivot_(nullptr);
    // Y 0.00005 is snapped and prints as zero; Z -0.0001 is not, and prints in exponent form with
    // the float's error in the last digits.
    PositionEntity_(p, 1.5f, 0.00005f, -0.0001f, 0);
    const Lines page = Frame(Wrap(p), {platform::KEY_NUM1});
    EXPECT_EQ((page.at({0, 40})), "1. Entity Position Info");
    EXPECT_EQ((page.at({0, 80})), "Global:");
    EXPECT_EQ((page.at({0, 100})), "X: 1.50000000");
    EXPECT_EQ((page.at({0, 120})), "Y: 0.00000000");
    EXPECT_EQ((page.at({0, 140})), "Z: -9.99999975e-05");
    EXPECT_EQ((page.at({0, 160})), "Pitch: 0.00000000");
    EXPECT_EQ((page.at({0, 240})), "Local:");
    EXPECT_EQ((page.at({0, 260})), "X: 1.50000000");
    EXPECT_EQ((page.at({0, 360})), "Roll: 0.00000000");
    // The stored translation row (x, y, -z) shows as the right-hand column.
    EXPECT_EQ((page.at({300, 400})), "1.50000000");
    EXPECT_EQ((page.at({300, 420})), "0.00000000");
    EXPECT_EQ((page.at({300, 440})), "9.99999975e-05");
    // Row 400 starts the matrix: its first entry is the identity's 1 and the next column 0.
    EXPECT_EQ((page.at({0, 400})), "1.00000000");
    EXPECT_EQ((page.at({100, 400})), "0.00000000");
}

TEST_F(DebugOverlayTest, SphereRadiusFollowsTheLargestSignedScale) {
    struct Row {
        float sx, sy, sz, radius;
    };
    // Radius is the cull radius 2 times the largest signed scale: max(2, 3, 1) = 3 gives 6, and
    // with -16, 1, 1 the largest is 1, giving 2.
    const Row rows[] = {{2, 3, 1, 3 * 2.0f}, {-16, 1, 1, 1 * 2.0f}, {1, 1, 1, 2.0f}};
    Mesh* m = CreateCube_(nullptr);
    MeshCullRadius_(m, 2);
    PositionEntity_(m, 4, 5, 6, 0);
    const auto mesh = Wrap(m);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sx);
        ScaleEntity_(m, row.sx, row.sy, row.sz, 0);
        Frame(mesh);
        Entity* sphere = TDebug::bounding_sphere->instance;
        EXPECT_EQ(Hidden_(sphere), 0);
        // X and Z scales of the sphere both equal the radius.
        EXPECT_NEAR(EntityScaleX_(sphere, 0), row.radius, 1e-4);
        EXPECT_NEAR(EntityScaleZ_(sphere, 0), row.radius, 1e-4);
        // The cube's box is centred on its origin.
        EXPECT_NEAR(EntityX_(sphere, 1), 4, 1e-4);
        EXPECT_NEAR(EntityZ_(sphere, 1), 6, 1e-4);
    }
}

TEST_F(DebugOverlayTest, KeypadZeroHidesTheDebugMeshesAndKeepsTheText) {
    Mesh* m = CreateCube_(nullptr);
    const auto mesh = Wrap(m);
    Frame(mesh, {platform::KEY_NUM2});
    EXPECT_EQ(Hidden_(TDebug::bounding_sphere->instance), 0);
    EXPECT_EQ(Hidden_(TDebug::debug_mesh->instance), 0);
    // Keypad 0 toggles: the first press hides both debug meshes, the second shows them again, and
    // the page 2 text prints throughout.
    const Lines hidden = Frame(mesh, {platform::KEY_NUM0});
    EXPECT_EQ(Hidden_(TDebug::bounding_sphere->instance), 1);
    EXPECT_EQ(Hidden_(TDebug::debug_mesh->instance), 1);
    EXPECT_EQ((hidden.at({0, 80})), "Surface 1/1");
    Frame(mesh, {platform::KEY_NUM0});
    EXPECT_EQ(Hidden_(TDebug::bounding_sphere->instance), 0);
    EXPECT_EQ(Hidden_(TDebug::debug_mesh->instance), 0);
}

TEST_F(DebugOverlayTest, MarkersStandAtTheProjectedPoints) {
    // The camera at the origin sees both entities 10 units ahead, which project to (320, 240)
    // here.
    Camera* c = CreateCamera_(nullptr);
    Pivot* p = CreatePivot_(nullptr);
    PositionEntity_(p, 0, 0, 10, 0);
    Mesh* m = CreateCube_(nullptr);
    PositionEntity_(m, 0, 0, 10, 0);
    const auto cam = Wrap<TCamera>(c);
    const Lines pivot = Frame(Wrap(p), {}, cam);
    EXPECT_EQ((pivot.at({320, 240})), "O");
    // Header, title, two labels, twelve values, the matrix and the O: a pivot has no box to mark with an X.
    EXPECT_EQ(pivot.size(), 1u + 1u + 2u + 12u + 16u + 1u);
    const Lines mesh = Frame(Wrap(m), {platform::KEY_NUM4}, cam);
    EXPECT_EQ((mesh.at({320, 240})), "O");
    EXPECT_EQ((mesh.at({0, 80})), "EntityInView: 1");
    // The X marker lands on the same point here (the cube's box is centred), so the O overwrote it.
    EXPECT_EQ(Frame(Wrap(m), {}, nullptr).count({320, 240}), 0u);
}

TEST_F(DebugOverlayTest, DebugWorldCountsByType) {
    auto counts = [this] {
        printed.clear();
        TDebug::DebugWorld();
        std::vector<std::string> v;
        // Lines from y 120 to 240 in steps of 20 are the seven counts, entities first.
        for (int y = 120; y <= 240; y += 20)
            v.push_back(printed.at({0, y}));
        return v;
    };
    EXPECT_EQ(counts(), (std::vector<std::string>{"Entities: 0", "Cameras: 0", "Lights: 0", "Pivots: 0", "Meshes: 0",
                                                  "Sprites: 0", "Bones: 0"}));
    // Only the pivot's wrapper is kept, yet the counts include the sprite and camera; the sprite
    // also counts as a mesh, so Meshes is 1 with no mesh made.
    Wrap(CreateSprite_(nullptr));
    Wrap(CreateCamera_(nullptr));
    const auto pivot = Wrap(CreatePivot_(nullptr));
    EXPECT_EQ(counts(), (std::vector<std::string>{"Entities: 3", "Cameras: 1", "Lights: 0", "Pivots: 1", "Meshes: 1",
                                                  "Sprites: 1", "Bones: 0"}));
    // The overlay's own two meshes count like any other.
    Frame(pivot);
    // Entities rises from 3 to 5 and Meshes from 1 to 3 with the overlay's sphere and surface
    // copy.
    EXPECT_EQ(counts()[0], "Entities: 5");
    EXPECT_EQ(counts()[4], "Meshes: 3");
}

TEST_F(DebugOverlayTest, ClearWorldTakesTheDebugMeshesWhichComeBackOnTheNextFrame) {
    Mesh* m = CreateCube_(nullptr);
    Frame(Wrap(m));
    const auto old_sphere = TDebug::bounding_sphere;
    // ClearWorld frees the overlay's sphere with the rest; the handle held here stays valid and
    // reports exists 0.
    TGlobal::ClearWorld(1, 1, 1);
    EXPECT_EQ(old_sphere->exists, 0);
    Mesh* again = CreateCube_(nullptr);
    Frame(Wrap(again), {platform::KEY_NUM2});
    // The next frame makes a new sphere instead of reusing the freed one, and the copy of the new
    // cube's surface has its 12 triangles.
    EXPECT_NE(TDebug::bounding_sphere, old_sphere);
    EXPECT_EQ(TDebug::bounding_sphere->exists, 1);
    EXPECT_EQ(CountTriangles_(TDebug::debug_surf), 12);
}

TEST_F(DebugOverlayTest, SurfaceCopyStopsWhereSixteenBitCornersEnd) {
    Mesh* m = CreateMesh_(nullptr);
    Surface* s = CreateSurface_(m, nullptr);
    AddVertex_(s, 0, 0, 0, 0, 0, 0);
    AddVertex_(s, 1, 0, 0, 0, 0, 0);
    AddVertex_(s, 0, 1, 0, 0, 0, 0);
    // Five triangles beyond the cap are added to one surface.
    for (int i = 0; i < TDebug::kMaxCopiedTriangles + 5; ++i)
        AddTriangle_(s, 0, 1, 2);
    Frame(Wrap(m));
    EXPECT_EQ(CountTriangles_(TDebug::debug_surf), TDebug::kMaxCopiedTriangles);
    EXPECT_EQ(CountVertices_(TDebug::debug_surf), 3 * TDebug::kMaxCopiedTriangles);
    // The last copied corner is vertex 3 * cap - 1, which must be 65534 so every index fits in 16
    // bits; the cap is therefore 21845 triangles.
    EXPECT_EQ(TriangleVertex_(TDebug::debug_surf, TDebug::kMaxCopiedTriangles - 1, 2), 65534);
}
