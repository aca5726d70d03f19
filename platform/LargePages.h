#pragma once
// Large arrays that a load fills at once. On the machines this runs on a fresh 4 KB page costs tens of
// microseconds the first time it is written, far more than the bytes written into it; a block backed by 2 MB
// pages faults 512 times less often. With the heap's start-up settings a large block goes back to the system
// when it is freed, so each load of a large model meets fresh pages again.
#include <cstddef>
#include <vector>

namespace platform {

/// Bytes of one large page.
constexpr size_t kLargePageBytes = size_t(2) << 20;

/// Asks the system to back the whole pages of [data, data + bytes) with large pages where whole ones fit.
/// Only advice: the contents are unchanged, and where large pages are not to be had nothing changes.
void AdviseLargePages(void* data, size_t bytes);

/// The number of elements of size bytes to reserve for at least count of them: a block of a large page or more
/// is rounded up to fill its last large page when that wastes at most an eighth of it, so that the heap maps it
/// on whole large pages. Smaller blocks stay as asked.
size_t LargePageCount(size_t count, size_t size);

/// Reserves room for at least count elements in the empty vector v, in large pages where the block is large
/// enough, before anything is written to it.
template <typename T> void ReserveInLargePages(std::vector<T>& v, size_t count) {
    v.reserve(LargePageCount(count, sizeof(T)));
    AdviseLargePages(v.data(), v.capacity() * sizeof(T));
}

} // namespace platform
