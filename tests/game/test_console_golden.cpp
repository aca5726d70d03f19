// The console's commands end to end: command files that use every command word and every console variable,
// each checked against the exact scroll-back it leaves. The game's other parts are stood in for by recorders;
// entities are real, over a fresh engine.
#include "ConsoleFixture.h"
#include "engine/core/Entity.h"
#include "inc/IncFixture.h"
#include "inc/TCamera.h"
#include "inc/TMesh.h"
#include "inc/TPivot.h"
#include "inc/functions.h"
#include "support/TempDir.h"

using Lines = std::vector<std::string>;

namespace {

// The Exit target throws this type, so an exit line unwinds out of Execute and the lines after it
// are never run.
struct ExitCalled {};

class ConsoleGoldenTest : public IncTest {
protected:
    // SpawnBoi is the hidden marker where the console creates objects. It starts at 1, 2, 3, which
    // is where the first sphere appears, and a later spawnpos moves it to 7, 8, 9. The camera
    // gives the gfx and positioncamera commands something to act on.
    void SetUp() override {
        IncTest::SetUp();
        ResetGameState();
        Game::World = CreatePivot(nullptr);
        Game::SpawnBoi = CreateSphere(4, Game::World);
        HideEntity(Game::SpawnBoi);
        PositionEntity(Game::SpawnBoi, 1, 2, 3, 0);
        Game::Camera = CreateCamera(nullptr);

        // Each target the console calls is replaced by a recorder that appends a line to calls.
        // Only the targets that must hand back an entity make a real one.
        ConsoleTargets& t = Console::Targets;
        t.Exit = [] { throw ExitCalled{}; };
        t.Crash = [this](const std::string& reason) { calls.push_back("crash " + reason); };
        t.SetFOV = [this](float fov) { calls.push_back("fov " + Console::FloatText(fov)); };
        // Loading a map creates both cubes. Before any map is loaded, map.showcmodel finds no
        // object and prints so.
        t.LoadMap = [this](const std::string& name) {
            calls.push_back("map " + name);
            map = CreateCube(nullptr);
            collision = CreateCube(nullptr);
        };
        t.MapMesh = [this] { return map; };
        t.CollisionMap = [this] { return collision; };
        // The console treats the returned pivot as its latest object, which is why positionentity
        // works straight after player.create.
        t.CreatePlayer = [this](float x, float y, float z, float yaw) {
            calls.push_back("player " + Xyzw(x, y, z, yaw));
            player = CreatePivot(nullptr);
            return player;
        };
        // Once the player's pivot is freed, positionentity and rotateentity report that no object
        // exists, so the console notices when its latest object has been freed.
        t.RemovePlayer = [this] {
            calls.push_back("unload");
            FreeEntity(player);
        };
        t.CreateLight = [this](int type, float x, float y, float z, float range, float scale, int r, int g, int b) {
            calls.push_back("light " + std::to_string(type) + " " + Xyzw(x, y, z, range) + " " +
                            Console::FloatText(scale) + " " + std::to_string(r) + " " + std::to_string(g) + " " +
                            std::to_string(b));
            return std::shared_ptr<TEntity>(CreatePivot(nullptr));
        };
        t.DeleteLight = [this](int flag) { calls.push_back("undo " + std::to_string(flag)); };
        t.CreateNode = [this](float x, float y, float z) {
            calls.push_back("node " + Console::FloatText(x) + " " + Console::FloatText(y) + " " +
                            Console::FloatText(z));
            return std::shared_ptr<TEntity>(CreatePivot(nullptr));
        };
        t.LinkNode = [this](int a, int b) { calls.push_back("link " + std::to_string(a) + " " + std::to_string(b)); };
        t.PlayMovie = [this](const std::string& path) { calls.push_back("movie " + path); };
        t.LoadMusic = [this](int dynamic) { calls.push_back("music " + std::to_string(dynamic)); };
        // With no music tracks counted, music.play and music.playdyn each report that no idle or
        // intense track exists under the chosen prefix.
        t.MusicCount = [] { return 0; };
        t.IntenseCount = [] { return 0; };
        t.SetTimeScale = [this](float rate) { calls.push_back("timescale " + Console::FloatText(rate)); };
        t.UnloadMusic = [this] { calls.push_back("unload music"); };
        // The fixed path makes the screenshot message predictable.
        t.Screenshot = [](std::string& path) {
            path = "data\\screenshots\\14-Dec-2026 13-00-00.png";
            return true;
        };
    }
    // Game state is reset before the held entities are released, and the engine fixture is torn
    // down last.
    void TearDown() override {
        ResetGameState();
        map.reset();
        collision.reset();
        player.reset();
        IncTest::TearDown();
    }

    static std::string Xyzw(float x, float y, float z, float w) {
        return Console::FloatText(x) + " " + Console::FloatText(y) + " " + Console::FloatText(z) + " " +
               Console::FloatText(w);
    }
    // Only the first StrHistorySize entries are live, so the rest of the buffer is ignored.
    static Lines ScrollBack() {
        return {Console::StrHistory.begin(), Console::StrHistory.begin() + Console::StrHistorySize};
    }

    std::vector<std::string> calls;
    std::shared_ptr<TEntity> map, collision, player;
};

} // namespace

TEST_F(ConsoleGoldenTest, CommandFilesUsingEveryWordLeaveTheExactScrollBack) {
    struct Step {
        const char* file;
        Lines scrollBack;
    };
    std::shared_ptr<TEntity> cube;
    // Each file starts with cls, so its scroll-back holds only its own lines. Worked values:
    // "wide" reads as 0; ambientlight reports only its red; 436 for blue becomes 180 and node 258
    // becomes 2, each taken modulo 256; enableworld 300 reads back as 44 and vsync -1 as 255;
    // "%10" reads as binary 2; music prefixes are stored in lower case; a line with a leading
    // blank is a bad command; and clscmd empties the command history.
    const Step steps[] = {
        // Objects made at the marker and moved through the latest one.
        {"cls\n"
         "positionentity 1 2 3\n"
         "createsphere\n"
         "spawnpos 7 8 9 0 90 0\n"
         "createcylinder\n"
         "createcube\n"
         "positionentity 4 5\n"
         "PositionEntity  4 5 6\n"
         "rotateentity 10 20\n"
         "rotateentity 10 20 30 extra\n"
         "spawnpos 1 2\n",
         {"positionentity 1 2 3",
          "No object has been created as of yet.",
          "createsphere",
          "Sphere created at 1.00000000, 2.00000000, 3.00000000",
          "spawnpos 7 8 9 0 90 0",
          "SpawnBoi Repositioned",
          "createcylinder",
          "Cylinder created at 7.00000000, 8.00000000, 9.00000000",
          "createcube",
          "Cube created at 7.00000000, 8.00000000, 9.00000000",
          "positionentity 4 5",
          "Missing args: PositionEntity X# Y# Z#",
          "PositionEntity  4 5 6",
          "Entity Repositioned at: 4.00000000, 5.00000000, 6.00000000",
          "rotateentity 10 20",
          "Missing args: RotateEntity Pitch# Yaw# Roll#",
          "rotateentity 10 20 30 extra",
          "Entity Rotated at: 10.0000000, 20.0000000, 30.0000000",
          "spawnpos 1 2",
          "Missing args: SpawnPos X# Y# Z# Pitch# Yaw# Roll#"}},
        // The camera and the world's look.
        {"cls\n"
         "gfx.fov 90\n"
         "gfx.fov wide\n"
         "gfx.fov\n"
         "gfx.ambientlight 10 20 30\n"
         "gfx.ambientlight 10 20\n"
         "gfx.renderdistance 500\n"
         "gfx.renderdistance\n"
         "positioncamera 1 2 3\n"
         "gfx.fogcolor 10 20 30\n"
         "gfx.fogcolour 10 20\n",
         {"gfx.fov 90",
          "Camera FOV set to: 90.0000000",
          "gfx.fov wide",
          "Camera FOV set to: 0.00000000",
          "gfx.fov",
          "Missing args: gfx.fov Value#",
          "gfx.ambientlight 10 20 30",
          "AmbientLight set to: 10.0000000",
          "gfx.ambientlight 10 20",
          "Missing args: gfx.ambientlight Red# Green# Blue#",
          "gfx.renderdistance 500",
          "Camera Render Distance set to: 500.000000",
          "gfx.renderdistance",
          "Missing args: gfx.renderdistance Value#",
          "positioncamera 1 2 3",
          "Camera Repositioned at: 1.00000000, 2.00000000, 3.00000000",
          "gfx.fogcolor 10 20 30",
          "Set fog colour to: 10, 20, 30",
          "gfx.fogcolour 10 20",
          "Missing args: gfx.fogcolour Red# Green# Blue#"}},
        // The map and the world objects of other parts.
        {"cls\n"
         "map.showcmodel\n"
         "map\n"
         "MAP Test\n"
         "map.showcmodel\n"
         "map.hidecmodel\n"
         "light.createsw 1 300 8 255 220\n"
         "light.createsw 1 300 8 255 220 436\n"
         "light.undo\n"
         "light.undo 1\n"
         "node.create\n"
         "node.link 1\n"
         "node.link 1 258\n",
         {"map.showcmodel",
          "No object has been created as of yet.",
          "map",
          "Missing args: Map FileName$",
          "MAP Test",
          "Loading map: test",
          "map.showcmodel",
          "map.hidecmodel",
          "light.createsw 1 300 8 255 220",
          "Missing args: light.createsw Type# Range#",
          "SpriteScale# Red# Green# Blue#",
          "light.createsw 1 300 8 255 220 436",
          "Light created at 7.00000000, 8.00000000, 9.00000000",
          "light.undo",
          "Missing args: light.undo OnlyLastLight!",
          "light.undo 1",
          "node.create",
          "Node created at 7.00000000, 8.00000000, 9.00000000",
          "node.link 1",
          "Missing args: node.link Node1# Node2#",
          "node.link 1 258"}},
        // The player, a freed latest object, the marker, movies and command files.
        {"cls\n"
         "player.create\n"
         "positionentity 1 1 1\n"
         "player.unload\n"
         "positionentity 1 1 1\n"
         "rotateentity 1 1\n"
         "grid.enable\n"
         "grid.disable\n"
         "fmv.play\n"
         "fmv.play Intro.vek\n"
         "exec\n"
         "exec nofile.txt\n",
         {"player.create", "positionentity 1 1 1", "Entity Repositioned at: 1.00000000, 1.00000000, 1.00000000",
          "player.unload", "positionentity 1 1 1", "No object has been created as of yet.", "rotateentity 1 1",
          "No object has been created as of yet.", "grid.enable", "Grid helper enabled.", "grid.disable",
          "Grid helper disabled.", "fmv.play", "Missing args: fmv.play FileName$", "fmv.play Intro.vek", "exec",
          "Missing args: exec FileName$", "exec nofile.txt", "Error: Can't read BAT 'nofile.txt'"}},
        // Music, screenshots, collection, comments, unknown words and the crash screen.
        {"cls\n"
         "set music.idle MyIdle\n"
         "set music.intense mine\n"
         "music.play\n"
         "music.playdyn\n"
         "music.unload\n"
         "gfx.screenshot\n"
         "gccollect\n"
         "rem Anything at all\n"
         " gfx.fov 90\n"
         "crash\n",
         {"set music.idle MyIdle",
          "Variable 'music.idle' set to = myidle",
          "set music.intense mine",
          "Variable 'music.intense' set to = mine",
          "music.play",
          "Loading music...",
          "Error: No mus_idle found under prefix 'myidle'",
          "music.playdyn",
          "Loading dynamic music...",
          "Error: No mus_idle found under prefix 'myidle'",
          "Error: No mus_intense found under prefix 'mine'",
          "music.unload",
          "Unloaded music.",
          "gfx.screenshot",
          "Saved screenshot to: 'data\\screenshots\\14-Dec-2026 13-00-00.png'",
          "gccollect",
          "Initialised Garbage Collector.",
          "rem Anything at all",
          " gfx.fov 90",
          "Bad command or filename.",
          "crash"}},
        // Every variable set...
        {"cls\n"
         "set enableworld 300\n"
         "set gfx.hd 1\n"
         "set freecam 1\n"
         "set player.noclip 1\n"
         "set player.bobspeed 2.5\n"
         "set gfx.timescale 120\n"
         "set gfx.scanlines 0\n"
         "set gfx.scanlinealpha 0.5\n"
         "set gfx.vsync -1\n"
         "set debug %10\n",
         {"set enableworld 300",
          "Variable 'enableworld' set to = 300",
          "set gfx.hd 1",
          "Variable 'gfx.hd' set to = 1",
          "set freecam 1",
          "Variable 'freecam' set to = 1",
          "set player.noclip 1",
          "Variable 'player.noclip' set to = 1",
          "set player.bobspeed 2.5",
          "Variable 'player.bobspeed' set to = 2.5",
          "set gfx.timescale 120",
          "Variable 'gfx.timescale' set to = 120",
          "set gfx.scanlines 0",
          "Variable 'gfx.scanlines' set to = 0",
          "set gfx.scanlinealpha 0.5",
          "Variable 'gfx.scanlinealpha' set to = 0.5",
          "set gfx.vsync -1",
          "Variable 'gfx.vsync' set to = -1",
          "set debug %10",
          "Variable 'debug' set to = %10"}},
        // ...and read back, with the wrong ones.
        {"cls\n"
         "get enableworld\n"
         "get gfx.hd\n"
         "get freecam\n"
         "get player.noclip\n"
         "get player.bobspeed\n"
         "get gfx.timescale\n"
         "get gfx.scanlines\n"
         "get gfx.scanlinealpha\n"
         "get gfx.vsync\n"
         "get debug\n",
         {"get enableworld",
          "Variable 'enableworld' = 44",
          "get gfx.hd",
          "Variable 'gfx.hd' = 1",
          "get freecam",
          "Variable 'freecam' = 1",
          "get player.noclip",
          "Variable 'player.noclip' = 1",
          "get player.bobspeed",
          "Variable 'player.bobspeed' = 2.50000000",
          "get gfx.timescale",
          "Variable 'gfx.timescale' = 120.000000",
          "get gfx.scanlines",
          "Variable 'gfx.scanlines' = 0",
          "get gfx.scanlinealpha",
          "Variable 'gfx.scanlinealpha' = 0.500000000",
          "get gfx.vsync",
          "Variable 'gfx.vsync' = 255",
          "get debug",
          "Variable 'debug' = 2"}},
        {"cls\n"
         "get music.idle\n"
         "get music.intense\n"
         "get gfx.virtualwidth\n"
         "get gfx.virtualheight\n"
         "get\n"
         "set nosuch 1\n"
         "set gfx.vsync\n"
         "nonsense words\n"
         "clscmd\n"
         "exit\n"
         "rem never reached\n",
         {"get music.idle", "Variable 'music.idle' = myidle", "get music.intense", "Variable 'music.intense' = mine",
          "get gfx.virtualwidth", "Unknown Variable 'gfx.virtualwidth'.", "get gfx.virtualheight",
          "Unknown Variable 'gfx.virtualheight'.", "get", "Missing args: Get VariableName$", "set nosuch 1",
          "Unknown Variable 'nosuch'.", "set gfx.vsync", "Missing args: Set VariableName$ Value$#!", "nonsense words",
          "Bad command or filename.", "clscmd", "exit"}},
    };
    // The files are written under relative names, so Execute finds them in the temporary folder.
    TempDir dir(true);
    int n = 0;
    // The steps share one fixture, so the objects, the marker and the variables carry from each
    // file into the next. The last file's exit line throws; the test records it and goes on to the
    // checks.
    for (const Step& step : steps) {
        SCOPED_TRACE(n);
        const std::string name = "golden" + std::to_string(n++) + ".txt";
        dir.Write(name, step.file);
        try {
            Console::Execute(name);
        } catch (const ExitCalled&) {
            calls.push_back("exit");
        }
        EXPECT_EQ(ScrollBack(), step.scrollBack);
        // The cube is the last object the first file creates, so it is the latest object when that
        // file ends.
        if (n == 1) cube = Console::LatestMesh;
    }
    // The cube, made last in the first file, was moved and turned as the latest object.
    ASSERT_TRUE(cube);
    // positionentity 4 5 6 and rotateentity 10 20 30 from the first file landed on the cube. The
    // extra word after the roll value was ignored.
    const float placed[] = {EntityX(cube),     EntityY(cube),   EntityZ(cube),
                            EntityPitch(cube), EntityYaw(cube), EntityRoll(cube)};
    const float wanted[] = {4, 5, 6, 10, 20, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(placed[i], wanted[i], 1e-4) << i;
    // The calls run in the order of the files. The map name is lower-cased to "test". The light's
    // 436 arrives as blue 180. "node.link 1 258" arrives as link 1 2. The player is made at the
    // marker's 7, 8, 9 with the yaw of 90 from spawnpos. The movie path is lower-cased under
    // data\fmv. The timescale comes from "set gfx.timescale 120".
    EXPECT_EQ(calls, (Lines{"fov 90.0000000", "fov 0.00000000", "map test",
                            "light 1 7.00000000 8.00000000 9.00000000 "
                            "300.000000 8.00000000 255 220 180",
                            "undo 1", "node 7.00000000 8.00000000 9.00000000", "link 1 2",
                            "player 7.00000000 8.00000000 9.00000000 90.0000000", "unload",
                            "movie data\\fmv\\intro.vek", "music 0", "music 1", "unload music",
                            "crash User initiated crash", "timescale 120.000000", "exit"}));
    // The collision model keeps its random colours after it is hidden again; the map shows.
    EXPECT_EQ(TEntity::GetInstance(collision)->brush.alpha, 0);
    // Alpha 0 means the collision model was hidden again by map.hidecmodel, while the map keeps
    // alpha 1.
    EXPECT_EQ(TEntity::GetInstance(map)->brush.alpha, 1);
    // A sum below full white for every vertex shows that map.showcmodel wrote vertex colours that
    // are not all 255.
    const auto surf = GetSurface(std::static_pointer_cast<TMesh>(collision), 1);
    float sum = 0;
    for (int v = 0; v < CountVertices(surf); ++v)
        sum += VertexRed(surf, v) + VertexGreen(surf, v) + VertexBlue(surf, v);
    EXPECT_LT(sum, 3 * 255.0f * CountVertices(surf));
    // After all the commands, including spawnpos, the marker is still hidden.
    EXPECT_EQ(*Game::SpawnBoi->hide, 1);
    // clscmd emptied the command history, so the exit line that followed is its only entry.
    EXPECT_EQ(Console::CmdHistory[0], "exit");
    EXPECT_EQ(Console::CmdHistorySize, 1);
}
