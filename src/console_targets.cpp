// Where the console's commands reach the game's other parts. A part not yet in the game leaves its target
// empty, and its commands answer as unknown words until the line that wires it is added here.
#include "src/console.h"

#include "inc/TMesh.h"
#include "platform/Automation.h"
#include "src/map.h"
#include "src/obj_player.h"

void Console::WireTargets() {
    Targets = ConsoleTargets{};
    Targets.Exit = [] { platform::EndProgram(0); };
    Targets.LoadMap = [](const std::string& name) { Map::LoadMap(name); };
    Targets.MapMesh = [] { return std::shared_ptr<TEntity>(Map::MapMesh); };
    Targets.CollisionMap = [] { return std::shared_ptr<TEntity>(Map::CollisionMap); };
    Targets.CreatePlayer = [](float x, float y, float z, float yaw) { return OBJ_Player::CreatePlayer(x, y, z, yaw); };
    Targets.RemovePlayer = [] { OBJ_Player::RemovePlayer(); };
}
