#pragma once
// Asks the system to back a large block of memory with huge pages, so that writing it through
// takes one page fault per 2 MiB rather than one per 4 KiB (each fault costs microseconds, more
// under a hypervisor). Only a hint: where the system declines, the block stays as it was.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace korvane {

// The whole huge pages inside [block, block + bytes); pages the block only partly covers keep
// their size, so nothing outside the block is touched.
inline void prefer_huge_pages(const void* block, std::size_t bytes) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

}  // namespace korvane
