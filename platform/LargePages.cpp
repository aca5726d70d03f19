#include "platform/LargePages.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

namespace {
// What the heap adds in front of a block it maps on its own pages; rounding leaves this much room for it.
constexpr size_t kHeapHeaderBytes = 64;
} // namespace

void AdviseLargePages(void* data, size_t bytes) {
    if (!data || bytes < kLargePageBytes) return;
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t from = reinterpret_cast<uintptr_t>(data) & ~(page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes + page - 1) & ~(page - 1);
    madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

size_t LargePageCount(size_t count, size_t size) {
    if (size == 0 || count > (SIZE_MAX - kLargePageBytes) / size) return count;
    const size_t bytes = count * size;
    if (bytes < kLargePageBytes) return count;
    const size_t whole = (bytes + kHeapHeaderBytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
    const size_t rounded = (whole - kHeapHeaderBytes) / size;
    return (rounded - count) * size <= whole / 8 ? rounded : count;
}

} // namespace platform
