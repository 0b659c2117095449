#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace kelvorin {

namespace {

constexpr std::size_t kLargePage = std::size_t{2} << 20;

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  const std::size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  void* at = std::aligned_alloc(kLargePage, rounded);
  if (at == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(at, rounded, MADV_HUGEPAGE);  // a hint: without it the pages are small
#endif
  return at;
}

void FreeLarge(void* at) { std::free(at); }

}  // namespace kelvorin
