#include "runtime/memory.h"

#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>

namespace rt {

void prefer_large_pages(void* data, size_t bytes) {
  constexpr uintptr_t kLarge = uintptr_t(2) << 20;
  const uintptr_t from = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
  const uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(kLarge - 1);
  if (data == nullptr || to <= from) return;
  madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

void give_back_free_memory() { malloc_trim(0); }

}  // namespace rt
