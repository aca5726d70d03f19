#pragma once
// The single compile-time switch between the two deliverables. CMake defines GRELMOTH_EARLIER_REVISION from
// QUORVEL_VARIANT; every difference between quorvel.debug and quorvel.release reads one of these constants.

#ifndef GRELMOTH_EARLIER_REVISION
#define GRELMOTH_EARLIER_REVISION 0
#endif

namespace build {
/// True in quorvel.release, which is built from the earlier revision.
inline constexpr bool kEarlierRevision = GRELMOTH_EARLIER_REVISION != 0;
/// True in quorvel.debug: run-time checks and the debug log are on.
inline constexpr bool kDebugSupport = !kEarlierRevision;
} // namespace build
