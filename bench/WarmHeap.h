#pragma once
// On virtual machines a fresh page costs more than reading the bytes that fill it. Including this keeps the
// heap's pages between loads, so the readers' figures are their own and comparable from run to run.
#include <malloc.h>

inline const bool kWarmHeap = [] {
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    return true;
}();
