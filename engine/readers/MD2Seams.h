#pragma once
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

/// For each MD2 texture coordinate number (uv holds u, v pairs), the first number with the same (u, v): seams
/// split by value, so coordinates repeated under other numbers share a vertex.
inline std::vector<int> MD2SameCoordinates(const std::vector<float>& uv) {
    const size_t count = uv.size() / 2;
    std::vector<int> first(count);
    std::unordered_map<uint64_t, int> seen;
    seen.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Compared bit for bit, so a vertex keeps exactly the coordinates its own number gives.
        uint32_t ub, vb;
        std::memcpy(&ub, &uv[2 * i], 4);
        std::memcpy(&vb, &uv[2 * i + 1], 4);
        first[i] = seen.try_emplace(uint64_t(ub) << 32 | vb, static_cast<int>(i)).first->second;
    }
    return first;
}
