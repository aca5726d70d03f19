#pragma once
// Waypoint nodes: numbered points placed from the console and linked in pairs, shown as small red cubes, with a
// debug overlay of their numbers and links.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TEntity;

/// One waypoint node.
class OBJ_Node {
public:
    std::shared_ptr<TEntity> Entity;
    uint8_t id = 0;
    /// The nodes this one is linked with, in the order the links were made; an empty slot is expired. The list
    /// owns the nodes, so links in both directions make no cycle of ownership.
    std::array<std::weak_ptr<OBJ_Node>, 32> link;

    /// Every node in creation order.
    static inline std::vector<std::shared_ptr<OBJ_Node>> List;

    /// A new node at (TMP_X, TMP_Y, TMP_Z) relative to the world pivot.
    static std::shared_ptr<OBJ_Node> CreateNode(float TMP_X, float TMP_Y, float TMP_Z);
    /// Links the nodes numbered TMP_Node1 and TMP_Node2 both ways; a number that names no node is reported on the
    /// console and nothing is linked.
    static int LinkNode(uint8_t TMP_Node1, uint8_t TMP_Node2);
    /// The debug overlay, in the 2D pass.
    static int Update();

    /// One piece of the overlay: a text at (x, y), or a line from (x, y) to (x2, y2) when text is empty.
    struct OverlayItem {
        std::string text;
        int x = 0, y = 0;
        float x2 = 0, y2 = 0;
    };
    /// What Update draws this frame, in drawing order.
    static std::vector<OverlayItem> Overlay();

    static void InitStatics();
};
