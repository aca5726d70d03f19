/*
 * Finds id-table rows by scanning kMemberIds for the first row matching both ids, and, once per
 * run in the debug-support build, fills the scope list that ClassMemberIdsScope returns.
 */
#include "engine/api/ClassMemberIds.h"

const MemberIdInfo* FindMemberId(int class_id, int member_id) {
    for (const MemberIdInfo& row : kMemberIds)
        if (row.class_id == class_id && row.member_id == member_id) return &row;
    return nullptr;
}

namespace {
std::vector<DebugConstant>& Scope() {
    static std::vector<DebugConstant> scope;
    return scope;
}
} // namespace

void ClassMemberIdsInit() {
    // Repeat calls return before touching the scope, so no constant is ever added twice.
    static bool started = false;
    if (started) return;
    started = true;
    if constexpr (build::kDebugSupport) {
        std::vector<DebugConstant>& scope = Scope();
        for (const ClassIdInfo& row : kClassIds)
            scope.push_back({row.name, "Int", std::to_string(row.class_id)});
        for (const MemberIdInfo& row : kMemberIds)
            scope.push_back({row.name, "Int", std::to_string(row.member_id)});
    }
}

const std::vector<DebugConstant>& ClassMemberIdsScope() {
    return Scope();
}
