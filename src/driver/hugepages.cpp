// Large allocations on transparent huge pages, for the binary alone.
//
// Basic idea:
//  - The search reads its per-atom, per-rule and per-constraint arrays and
//    its look-ahead cache at scattered places. Once these outgrow what the
//    address translation caches cover in 4 KiB pages, most such reads wait
//    for a page walk besides the cache line.
//  - An allocation of at least a huge page is aligned to one and advised as
//    huge-page memory before anything touches it, so that the kernel faults
//    its whole huge pages in at once (only those wholly inside it, so that
//    its tail adds no memory).
//  - Allocations of that size always get fresh pages (malloc's threshold
//    for mapping a chunk of its own stays put), so that the advice is given
//    before the first touch.
//  - Smaller allocations are malloc's as before; all are released by free.
#include <malloc.h>
#include <sys/mman.h>

#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define QUARN_OWN_ALLOCATION 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUARN_OWN_ALLOCATION 0
#endif
#endif
#ifndef QUARN_OWN_ALLOCATION
#define QUARN_OWN_ALLOCATION 1
#endif

#if QUARN_OWN_ALLOCATION
namespace {

constexpr size_t HUGE_PAGE = size_t(2) << 20;

[[gnu::noinline]] void* allocateOnHugePages(size_t size) {
    static const bool thresholdFixed = mallopt(M_MMAP_THRESHOLD, (int)HUGE_PAGE) != 0;
    (void)thresholdFixed;
    void* p = std::aligned_alloc(HUGE_PAGE, (size + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1));
    if (p) madvise(p, size & ~(HUGE_PAGE - 1), MADV_HUGEPAGE);
    return p;
}

}  // namespace

void* operator new(size_t size) {
    for (;;) {
        void* p = size >= HUGE_PAGE ? allocateOnHugePages(size) : std::malloc(size ? size : 1);
        if (p) return p;
        const std::new_handler handler = std::get_new_handler();
        if (!handler) throw std::bad_alloc();
        handler();
    }
}
#endif
