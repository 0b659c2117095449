#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace kelvorin {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

// Aligned to a large page, and asked for large pages only as far as whole
// ones fill it: the rest of it is in small pages, so that a buffer takes
// no more memory than its bytes, however far past a large page it ends.
void* AllocateLarge(std::size_t bytes) {
  void* at = nullptr;
  if (posix_memalign(&at, kLargePage, bytes) != 0) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (const std::size_t whole = bytes / kLargePage * kLargePage; whole > 0)
    madvise(at, whole, MADV_HUGEPAGE);  // a hint: without it the pages are small
#endif
  return at;
}

void FreeLarge(void* at) { std::free(at); }

}  // namespace kelvorin
