// Handing out memory: pictures in mappings of their own, large blocks in huge pages.
#include "common/allocator.h"

// Any C library header says which C library this is.
#include <cstdlib>

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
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

void preferHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    if (!data || bytes < 4 * kHuge)
        return;
    const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t to = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(kHuge - 1);
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace allocator
