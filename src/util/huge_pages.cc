/*
 * Rounds a buffer inward to 2 MiB boundaries and advises the kernel on that inner part alone.
 */
#include "util/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace pdv {

void prefer_huge_pages(void* data, size_t size) {
  constexpr size_t kHuge = size_t{2} << 20;
  if (data == nullptr || size < 2 * kHuge) return;
  auto begin = reinterpret_cast<uintptr_t>(data);
  // An unaligned head or tail stays outside the advice, so neighbouring memory is unaffected.
  uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
  uintptr_t last = (begin + size) & ~(kHuge - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace pdv
