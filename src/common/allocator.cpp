#include "common/allocator.h"

// Any C library header says which C library this is.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace allocator {

void keepPicturesApart()
{
#if defined(__GLIBC__)
    // A fixed threshold: glibc would otherwise raise it after the first
    // picture is freed, and later pictures would stay in the heaps.
    constexpr int kOwnMapping = 1 << 20;
    mallopt(M_MMAP_THRESHOLD, kOwnMapping);
    mallopt(M_TRIM_THRESHOLD, 4 * kOwnMapping);
#endif
}

} // namespace allocator
