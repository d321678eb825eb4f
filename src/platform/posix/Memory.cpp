#include "platform/Memory.h"

#include <malloc.h>

namespace qv {

void reuseFreedMemory() {
    // Blocks up to this size come from the heap, where a freed one is reused; larger ones are
    // mapped and unmapped on their own, as by default.
    constexpr int kLargestReusedBlock = 1 << 30;
    mallopt(M_MMAP_THRESHOLD, kLargestReusedBlock);
}

} // namespace qv
