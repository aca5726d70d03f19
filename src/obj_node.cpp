/*
 * Keeps the waypoint nodes and their links and builds a debug overlay of them. CreateNode numbers
 * each node by its place in List. LinkNode finds two nodes by number and records each one in the
 * other's first free link slot. Overlay works only in debug mode with a live camera: it projects
 * every visible node to the screen and lists its number, a text for each link and a line to each
 * linked node that still exists. Update draws that list.
 */
#include "src/obj_node.h"

#include "inc/TMesh.h"
#include "inc/functions.h"
#include "platform/Graphics.h"
#include "src/game.h"
#include "src/report.h"

#include <cstdio>

void OBJ_Node::InitStatics() {
    List.clear();
}

std::shared_ptr<OBJ_Node> OBJ_Node::CreateNode(float TMP_X, float TMP_Y, float TMP_Z) {
    auto node = std::make_shared<OBJ_Node>();
    node->Entity = CreateCube(Game::World);
    ScaleEntity(node->Entity, 0.25f, 0.25f, 0.25f, 0);
    EntityColor(node->Entity, 255, 0, 0);
    PositionEntity(node->Entity, TMP_X, TMP_Y, TMP_Z, 0);
    // The first node is 0, the second 1, and so on, while nodes are only ever added.
    node->id = static_cast<uint8_t>(List.size());
    List.push_back(node);
    return node;
}

namespace {

void StoreLink(OBJ_Node& node, const std::shared_ptr<OBJ_Node>& other) {
    // A slot counts as free when its node is gone or was never set. With all 32 slots taken the
    // link is silently dropped, and linking the same pair again takes another slot.
    for (auto& slot : node.link)
        if (slot.expired()) {
            slot = other;
            return;
        }
}

} // namespace

int OBJ_Node::LinkNode(uint8_t TMP_Node1, uint8_t TMP_Node2) {
    std::shared_ptr<OBJ_Node> first, second;
    for (const auto& node : List) {
        std::printf("%d:%d:%d\n", node->id, TMP_Node1, TMP_Node2);
        // Both numbers are checked against every node, so one node is both ends when TMP_Node1
        // equals TMP_Node2.
        if (node->id == TMP_Node1) first = node;
        if (node->id == TMP_Node2) second = node;
    }
    std::fflush(stdout);
    if (!first || !second) {
        // The number reported is the first one that was not found.
        ReportToConsole("Error: No node numbered " + std::to_string(first ? TMP_Node2 : TMP_Node1) + ".");
        return 0;
    }
    StoreLink(*first, second);
    StoreLink(*second, first);
    return 0;
}

std::vector<OBJ_Node::OverlayItem> OBJ_Node::Overlay() {
    std::vector<OverlayItem> items;
    if (!Game::DebugMode || !Game::Camera || !Game::Camera->exists) return items;
    for (const auto& node : List) {
        if (!node->Entity || !node->Entity->exists || !EntityInView(node->Entity, Game::Camera)) continue;
        CameraProject(Game::Camera, EntityX(node->Entity, 0), EntityY(node->Entity, 0), EntityZ(node->Entity, 0));
        // The node's screen position is kept in ints because the CameraProject for each linked
        // node below overwrites the projected values.
        const int TMP_SourceX = static_cast<int>(ProjectedX());
        const int TMP_SourceY = static_cast<int>(ProjectedY());
        items.push_back({std::to_string(node->id), TMP_SourceX, TMP_SourceY});
        for (size_t i = 0; i < node->link.size(); ++i) {
            std::shared_ptr<OBJ_Node> other = node->link[i].lock();
            if (!other) continue;
            // Link texts stack 10 pixels apart under the number: slot 0 sits at y + 10 and slot 2
            // at y + 30.
            items.push_back({"Linked with: " + std::to_string(other->id), TMP_SourceX,
                             TMP_SourceY + 10 + 10 * static_cast<int>(i)});
            if (!other->Entity || !other->Entity->exists) continue;
            CameraProject(Game::Camera, EntityX(other->Entity, 0), EntityY(other->Entity, 0),
                          EntityZ(other->Entity, 0));
            items.push_back({"", TMP_SourceX, TMP_SourceY, ProjectedX(), ProjectedY()});
        }
    }
    return items;
}

int OBJ_Node::Update() {
    for (const OverlayItem& item : Overlay()) {
        if (item.text.empty())
            platform::DrawLine(float(item.x), float(item.y), item.x2, item.y2);
        else
            platform::DrawText(item.text, float(item.x), float(item.y));
    }
    return 0;
}
