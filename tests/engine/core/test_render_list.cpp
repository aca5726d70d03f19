#include "engine/core/Camera.h"
#include "engine/core/Global.h"
#include "engine/core/Pivot.h"
#include "support/EngineFixture.h"

#include <algorithm>
#include <vector>

namespace {

using RenderListTest = EngineTest;

std::vector<Entity*> Listed() {
    return {Camera::render_list.begin(), Camera::render_list.end()};
}

Pivot* Entry(int order, float alpha_order) {
    Pivot* p = Pivot::CreatePivot();
    p->order = order;
    p->alpha_order = alpha_order;
    return p;
}

TEST_F(RenderListTest, OrdersThenOpaqueThenBlendedFarToNearThenNegativeInAnyInsertionOrder) {
    // The drawing order every insertion order must give.
    const std::vector<Entity*> expected = {Entry(2, 0),  Entry(0, 0),  Entry(0, 400),
                                           Entry(0, 25), Entry(-1, 0), Entry(-3, 0)};
    std::vector<Entity*> insertion = expected;
    std::sort(insertion.begin(), insertion.end());
    do {
        Camera::render_list.clear();
        for (Entity* e : insertion)
            Camera::RenderListAdd(e);
        ASSERT_EQ(Listed(), expected);
    } while (std::next_permutation(insertion.begin(), insertion.end()));
}

TEST_F(RenderListTest, TiesKeepTheirRules) {
    // Opaque and positive orders: the newer entry goes in front; blended at equal distance and negative
    // orders: the newer entry goes behind.
    struct Case {
        const char* what;
        int order;
        float alpha_order;
        bool newer_first;
    } cases[] = {
        {"opaque", 0, 0, true}, {"positive", 3, 0, true}, {"blended", 0, 9, false}, {"negative", -2, 0, false}};
    for (const Case& c : cases) {
        Camera::render_list.clear();
        Pivot* older = Entry(c.order, c.alpha_order);
        Pivot* newer = Entry(c.order, c.alpha_order);
        Camera::RenderListAdd(older);
        Camera::RenderListAdd(newer);
        const std::vector<Entity*> expected =
            c.newer_first ? std::vector<Entity*>{newer, older} : std::vector<Entity*>{older, newer};
        EXPECT_EQ(Listed(), expected) << c.what;
    }
}

TEST_F(RenderListTest, BlendedEntryPassesBlendedPositiveOrdersThatAreNearer) {
    // A blended order-0 entry only stops behind a positive-order entry that is opaque or at least as far.
    Pivot* near_positive = Entry(1, 4);
    Camera::RenderListAdd(near_positive);
    Pivot* blended = Entry(0, 100);
    Camera::RenderListAdd(blended);
    EXPECT_EQ(Listed(), (std::vector<Entity*>{blended, near_positive}));
}

TEST_F(RenderListTest, WalkRecordsPreviousPositionsOfTheVisiblePartOfTheTree) {
    Camera* cam = Camera::CreateCamera();
    Pivot* shown = Pivot::CreatePivot();
    shown->PositionEntity(1, 2, 3);
    Pivot* hidden = Pivot::CreatePivot(shown);
    hidden->PositionEntity(0, 0, 4);
    hidden->HideEntity();
    Pivot* below_hidden = Pivot::CreatePivot(hidden);
    below_hidden->PositionEntity(5, 5, 5);

    Global::root_ent->ForEachVisibleChild(Camera::UpdateEntityRender, cam);
    EXPECT_FLOAT_EQ(shown->old_z, 3);
    EXPECT_FLOAT_EQ(shown->old_mat.grid[3][2], -3); // the matrix is in GL axes
    // A hidden entity still has its previous position refreshed; what hangs below it does not.
    EXPECT_FLOAT_EQ(hidden->old_z, 7);
    EXPECT_FLOAT_EQ(below_hidden->old_x, 0);
    EXPECT_TRUE(Camera::render_list.empty()); // pivots are never listed
}

} // namespace
