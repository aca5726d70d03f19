// The entity registry and the wrapper lifecycle: identity, the wrapper type chosen by the engine class, the
// "New"/"Del" lines, and the upkeep when an entity subtree is freed.
#include "IncFixture.h"

#include "engine/api/Functions.h"
#include "engine/core/Camera.h"
#include "engine/core/Entity.h"
#include "engine/core/Pivot.h"
#include "engine/geometry/Sprite.h"
#include "inc/TCamera.h"
#include "inc/TGlobal.h"
#include "inc/TLight.h"
#include "inc/TPivot.h"
#include "inc/TSprite.h"
#include "platform/DebugLog.h"

#include <algorithm>
#include <vector>

namespace {

// Each test first runs the base fixture's setup and then TGlobal::InitGlobals, in that order, so
// the registry checks below start from the globals InitGlobals sets up.
class RegistryTest : public IncTest {
protected:
    void SetUp() override {
        IncTest::SetUp();
        TGlobal::InitGlobals();
    }
    /// The lines starting with "New " or "Del ", in order.
    static bool OfBoundPart(const std::string& line) {
        // A substring match: a line counts as a bound part's when it names TMatrix, TSurface or
        // TBrush anywhere in it.
        for (const char* part : {"TMatrix", "TSurface", "TBrush"})
            if (line.find(part) != std::string::npos) return true;
        return false;
    }
    // Keeps the order of log_lines, so a test can compare the construction and destruction order
    // of the entity types alone.
    std::vector<std::string> LifeLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : log_lines)
            // The matrix, surface and brush wrappers an entity binds log lines of their own; only the entity
            // types' count here.
            if ((line.rfind("New ", 0) == 0 || line.rfind("Del ", 0) == 0) && !OfBoundPart(line)) lines.push_back(line);
        return lines;
    }
};

// Compares raw addresses, so this checks that the very object is in the list, not an equal one; an
// empty list gives false.
template <class T> bool Holds(const TList<T>& list, const T* object) {
    return std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.get() == object; });
}

TEST_F(RegistryTest, WrapperTypeComesFromTheEngineClassNotTheCaller) {
    // The sprite is asked for through TMesh, yet the wrapper made is a TSprite, because the engine
    // object's class picks the type.
    Sprite* sprite = CreateSprite_(nullptr);
    std::shared_ptr<TMesh> through_mesh = TMesh::CreateObject(sprite);
    ASSERT_NE(through_mesh, nullptr);
    std::shared_ptr<TEntity> found = TEntity::GetObject(sprite);
    EXPECT_EQ(found, through_mesh);
    EXPECT_NE(std::dynamic_pointer_cast<TSprite>(found), nullptr) << "a sprite is wrapped as a TSprite";
    EXPECT_EQ(TEntity::GetInstance(found), sprite);
    EXPECT_EQ(found->exists, 1);
    // A pivot type cannot be made to stand for a sprite.
    EXPECT_THROW(TPivot::CreateObject(sprite), RuntimeError);
    // The failed pivot create throws before it binds anything, so the sprite keeps its first
    // wrapper.
    EXPECT_EQ(TEntity::GetObject(sprite), through_mesh);
    // The generic entry picks each class's own type.
    Camera* camera = CreateCamera_(nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TCamera>(TEntity::CreateObject(camera)), nullptr);
    Pivot* pivot = CreatePivot_(nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<TPivot>(TEntity::CreateObject(pivot)), nullptr);
}

TEST_F(RegistryTest, NullAndUnregisteredAddressesChangeNothing) {
    TGlobal::Log_New = 1;
    const int before = TEntity::ent_map.Count();
    EXPECT_EQ(TEntity::CreateObject(nullptr), nullptr);
    EXPECT_EQ(TSprite::CreateObject(nullptr), nullptr);
    EXPECT_TRUE(LifeLines().empty()) << "nothing is constructed for the null address";
    EXPECT_EQ(TEntity::GetObject(nullptr), nullptr);
    EXPECT_EQ(TEntity::GetInstance(nullptr), nullptr);
    // A pivot the engine made but nobody wrapped: lookups give null, FreeObject returns 0 and the
    // registry count stays as it was.
    Pivot* pivot = CreatePivot_(nullptr);
    EXPECT_EQ(TEntity::GetObject(pivot), nullptr);
    EXPECT_EQ(TEntity::FreeObject(pivot), 0);
    EXPECT_EQ(TEntity::ent_map.Count(), before);
}

TEST_F(RegistryTest, ASecondCreateReplacesTheFirstAndFreeObjectForgetsIt) {
    Pivot* pivot = CreatePivot_(nullptr);
    auto first = TPivot::CreateObject(pivot);
    // Creating twice for one address makes a new wrapper each time; the registry keeps the later
    // one.
    auto second = TPivot::CreateObject(pivot);
    EXPECT_NE(first, second);
    EXPECT_EQ(TEntity::GetObject(pivot), second);
    // The replaced wrapper still reports the pivot, so GetInstance reads the wrapper's own
    // binding, not the registry.
    EXPECT_EQ(TEntity::GetInstance(first), pivot);
    EXPECT_EQ(TEntity::FreeObject(pivot), 0);
    EXPECT_EQ(TEntity::GetObject(pivot), nullptr);
    EXPECT_EQ(second->exists, 1) << "FreeObject touches nothing but the registry";
    // Once FreeObject has forgotten the address, a new create binds it again like a fresh one.
    auto third = TPivot::CreateObject(pivot);
    EXPECT_EQ(TEntity::GetObject(pivot), third);
}

TEST_F(RegistryTest, NewAndDelLinesComeBaseFirstAndDerivedFirst) {
    TGlobal::Log_New = 1;
    TGlobal::Log_Del = 1;
    bool registered_while_logging = true;
    Sprite* sprite = CreateSprite_(nullptr);
    // The sink checks each line as it is logged: if the sprite is already in ent_map when an
    // entity-type "New T" line arrives, the flag goes false.
    platform::SetDebugLogSink([&](const std::string& line) {
        log_lines.push_back(line);
        if (line.rfind("New T", 0) == 0 && !OfBoundPart(line) && TEntity::ent_map.Contains(sprite))
            registered_while_logging = false;
    });
    std::weak_ptr<TSprite> watch = TSprite::CreateObject(sprite);
    EXPECT_TRUE(registered_while_logging) << "the constructors run before the wrapper is registered";
    EXPECT_EQ(LifeLines(), (std::vector<std::string>{"New TEntity", "New TMesh", "New TSprite"}));
    log_lines.clear();
    // The freed wrapper is reached through the registry; watch expires only if FreeEntity drops
    // every other owner, the test holding none.
    TEntity::GetObject(sprite)->FreeEntity();
    EXPECT_TRUE(watch.expired()) << "nothing keeps a freed wrapper alive";
    EXPECT_EQ(LifeLines(), (std::vector<std::string>{"Del TSprite", "Del TMesh", "Del TEntity"}));

    log_lines.clear();
    // With New lines off, only the Del lines of the camera remain; camera.reset() drops the test's
    // last reference so its destructor runs, and no TMesh line comes between, a camera not being a
    // mesh type.
    TGlobal::Log_New = 0;
    auto camera = TCamera::CreateObject(CreateCamera_(nullptr));
    camera->FreeEntity();
    camera.reset();
    EXPECT_EQ(LifeLines(), (std::vector<std::string>{"Del TCamera", "Del TEntity"}));
}

TEST_F(RegistryTest, NewEntitiesAreMirroredOnceInEngineOrder) {
    auto a = TPivot::CreateObject(CreatePivot_(nullptr));
    auto b = TSprite::CreateObject(CreateSprite_(nullptr));
    auto child = TPivot::CreateObject(CreatePivot_(TEntity::GetInstance(a)));
    // The mirror follows creation order, child last, and entity_list_id equals the count, 3 here.
    EXPECT_EQ(TEntity::entity_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a, b, child}));
    EXPECT_EQ(TGlobal::root_ent->child_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a, b}));
    EXPECT_EQ(a->child_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{child}));
    EXPECT_EQ(child->parent.lock(), a);
    EXPECT_EQ(TEntity::entity_list_id, 3);
    // A rebuild gives the same list.
    TGlobal::CopyList(TEntity::entity_list);
    EXPECT_EQ(TEntity::entity_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{a, b, child}));
    // A list that is no mirror is left alone.
    TList<TEntity> other;
    other.AddLast(a);
    // CopyList leaves a list that is not the mirror unchanged: it keeps its single entry.
    TGlobal::CopyList(other);
    EXPECT_EQ(other.Count(), 1);
}

TEST_F(RegistryTest, FreeingASubtreeDropsEveryWrapperBeforeTheEngineFrees) {
    auto parent = TPivot::CreateObject(CreatePivot_(nullptr));
    auto child = TSprite::CreateObject(CreateSprite_(TEntity::GetInstance(parent)));
    auto grandchild = TCamera::CreateObject(CreateCamera_(TEntity::GetInstance(child)));
    auto sibling = TPivot::CreateObject(CreatePivot_(nullptr));
    // The addresses are taken before the free, so the lookups after it ask about exactly the freed
    // subtree.
    const std::vector<Entity*> freed = {parent->instance, child->instance, grandchild->instance};

    parent->FreeEntity();

    for (Entity* address : freed)
        EXPECT_EQ(TEntity::GetObject(address), nullptr);
    EXPECT_EQ(parent->exists, 0);
    EXPECT_EQ(child->exists, 0);
    EXPECT_EQ(grandchild->exists, 0);
    EXPECT_EQ(TEntity::entity_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{sibling}));
    // The id falls with the mirror: three freed of four leaves 1, the sibling.
    EXPECT_EQ(TEntity::entity_list_id, 1);
    EXPECT_FALSE(Holds<TEntity>(TCamera::cam_list, grandchild.get()));
    EXPECT_EQ(TGlobal::root_ent->child_list.ToVector(), (std::vector<std::shared_ptr<TEntity>>{sibling}));
    EXPECT_EQ(TEntity::ent_map.Count(), 2) << "the root and the sibling";
    // Its exists is already 0 and its address is unregistered, so the second call must change
    // neither the lists nor the map.
    parent->FreeEntity(); // a second free does nothing
    // New entities, whatever addresses they get, are bound to fresh wrappers.
    for (int i = 0; i < 3; ++i) {
        Pivot* fresh = CreatePivot_(nullptr);
        auto wrapper = TPivot::CreateObject(fresh);
        EXPECT_EQ(TEntity::GetObject(fresh), wrapper);
        EXPECT_EQ(wrapper->exists, 1);
    }
    // Four: the sibling and the three fresh pivots.
    EXPECT_EQ(TEntity::entity_list.Count(), 4);
}

TEST_F(RegistryTest, AHierarchyWrappedTopDownEndsWithFullChildMirrors) {
    // Built by the engine alone, as a model reader does, then wrapped parent first.
    Pivot* parent = CreatePivot_(nullptr);
    Pivot* first = CreatePivot_(parent);
    Sprite* second = CreateSprite_(parent);
    auto wrapped_parent = TPivot::CreateObject(parent);
    // A wrapped parent whose engine children are not yet wrapped waits in child_list_queue until
    // they are.
    EXPECT_TRUE(Holds<TEntity>(TEntity::child_list_queue, wrapped_parent.get()));
    auto wrapped_first = TPivot::CreateObject(first);
    auto wrapped_second = TEntity::CreateObject(second);
    EXPECT_EQ(wrapped_parent->child_list.ToVector(),
              (std::vector<std::shared_ptr<TEntity>>{wrapped_first, wrapped_second}));
    // child_list_id counts the mirrored children, 2 once both are wrapped, and then the parent
    // leaves the queue.
    EXPECT_EQ(wrapped_parent->child_list_id, 2);
    EXPECT_FALSE(Holds<TEntity>(TEntity::child_list_queue, wrapped_parent.get()));
    // A child added later is one mirror step.
    auto third = TPivot::CreateObject(CreatePivot_(parent));
    EXPECT_EQ(wrapped_parent->child_list.Count(), 3);
    EXPECT_EQ(wrapped_parent->child_list.ToVector().back(), third);
}

} // namespace
