// Shots and bullets on the test map: holes on the wall they hit, removal by age, the knock-back of the chasing
// figure, and the cap on hole marks.
#include "game/play/PlayFrames.h"
#include "src/map.h"
#include "src/resources.h"

namespace {

class BulletTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        Map::LoadMap("test");
    }
};

TEST_F(BulletTest, ShotsLeaveHolesOnTheWallTheyHitAndRaiseTheMusicsIntensity) {
    Spawn(0, 20, 200);
    SND::Mus_Prefix = "mus_idle";
    SND::Intense_Prefix = "mus_intense";
    SND::LoadMus(1);
    for (int i = 0; i < 11; ++i) {
        Click();
        Frames(1);
    }
    // 100 a shot, less the dynamic music's 0.1 a frame.
    EXPECT_NEAR(SND::IntensiveAmount, 1100 - 11 * 0.1f, 0.01f);
    EXPECT_TRUE(SND::Intensive);
    Frames(10);
    EXPECT_TRUE(OBJ_Bullet::List.empty());
    ASSERT_EQ(OBJ_Bullet::Holes.size(), 11u);
    for (const auto& hole : OBJ_Bullet::Holes) {
        // On the wall's face, lifted 0.1 toward the shooter, not where the bullet's own sphere stood.
        EXPECT_NEAR(EntityZ(hole, 1), 264 - 0.1f, 0.01f);
        EXPECT_NEAR(EntityX(hole, 1), 0, 2);
        EXPECT_GT(EntityY(hole, 1), 10);
        EXPECT_EQ(GetParent(hole), Game::World);
    }
    // Every shot climbs the view by 2 for good.
    EXPECT_FLOAT_EQ(OBJ_Player::Pitch, -22);
}

TEST_F(BulletTest, ABulletThatHitsNothingGoesAfterASecond) {
    // Straight up from above the walls: nothing in the way.
    OBJ_Bullet::CreateBullet(0, 100, 0, -90, 0, 10, 0, 0, 15, 0.1f);
    auto sphere = OBJ_Bullet::List.front()->Entity;
    Frames(60);
    ASSERT_EQ(OBJ_Bullet::List.size(), 1u);
    EXPECT_NEAR(EntityY(sphere, 0), 100 + 60 * 10, 0.01f);
    // The first update more than 1000 ms after its creation.
    Frames(1);
    EXPECT_TRUE(OBJ_Bullet::List.empty());
    EXPECT_EQ(sphere->exists, 0);
    EXPECT_TRUE(OBJ_Bullet::Holes.empty());
}

TEST_F(BulletTest, AtSpeedFactorTwoABulletMovesTwentyAnUpdate) {
    FrameRate::SpeedFactor = 2;
    OBJ_Bullet::CreateBullet(0, 100, 0, -90, 0, 10, 0, 0, 15, 0.1f);
    Frames(3);
    EXPECT_NEAR(EntityY(OBJ_Bullet::List.front()->Entity, 0), 160, 0.01f);
}

TEST_F(BulletTest, AHitOnTheFigureKnocksItBackAndLeavesNoMark) {
    auto figure = CreateCube(Game::World);
    ScaleEntity(figure, 4, 8, 4, 0);
    PositionEntity(figure, 0, 20, 60, 0);
    EntityType(figure, DEFS::Collision_NPC, 0);
    OBJ_Bullet::CreateBullet(0, 20, 0, 0, 0, 10, 0, 0, 15, 0.1f);
    Frames(8);
    EXPECT_TRUE(OBJ_Bullet::List.empty());
    EXPECT_TRUE(OBJ_Bullet::Holes.empty());
    // The figure chases along its own -z, which points at the shooter here: the hit pushes it the other way.
    EXPECT_NEAR(EntityZ(figure, 0), 70, 0.01f);
}

TEST_F(BulletTest, HoleMarksStopAtAThousandTheOldestGoing) {
    for (int i = 0; i < 1001; ++i)
        OBJ_Bullet::CreateBullet(static_cast<float>(i % 40) - 20, 20, 240, 0, 0, 10, 0, 0, 15, 0.1f);
    Frames(4);
    EXPECT_TRUE(OBJ_Bullet::List.empty());
    EXPECT_EQ(OBJ_Bullet::Holes.size(), OBJ_Bullet::MaxHoles);
    OBJ_Bullet::CreateBullet(0, 20, 240, 0, 0, 10, 0, 0, 15, 0.1f);
    auto oldest = OBJ_Bullet::Holes.front();
    Frames(4);
    EXPECT_EQ(OBJ_Bullet::Holes.size(), OBJ_Bullet::MaxHoles);
    EXPECT_EQ(oldest->exists, 0);
}

TEST_F(BulletTest, DeleteBulletFreesEveryLiveBullet) {
    auto a = OBJ_Bullet::CreateBullet(0, 100, 0, -90, 0, 10, 0, 0, 15, 0.1f);
    auto b = OBJ_Bullet::CreateBullet(0, 100, 0, -90, 0, 10, 0, 0, 15, 0.1f);
    OBJ_Bullet::DeleteBullet();
    EXPECT_TRUE(OBJ_Bullet::List.empty());
    EXPECT_EQ(a->exists, 0);
    EXPECT_EQ(b->exists, 0);
}

} // namespace
