#include "platform/memory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Probes land anywhere in the table, so with small pages nearly every one
// also misses the address cache. On Linux a large table is mapped on a 2 MiB
// boundary where it can be and offered large pages; a fresh mapping reads as
// zero, like calloc's memory.
[[maybe_unused]] constexpr std::size_t LARGE_PAGE = std::size_t{1} << 21;
// The smallest page of any target: touching one byte in each faults every page in.
constexpr std::size_t SMALL_PAGE = 4096;

#if defined(__linux__) && defined(MADV_HUGEPAGE)
void* mapZeroed(std::size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

[[nodiscard]] std::uintptr_t alignUp(std::uintptr_t address) {
  return (address + LARGE_PAGE - 1) & ~std::uintptr_t{LARGE_PAGE - 1};
}
#endif

}  // namespace

void* allocateZeroed(std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= LARGE_PAGE && bytes % LARGE_PAGE == 0) {
    void* block = mapZeroed(bytes);
    if (block == nullptr) return nullptr;
    auto begin = reinterpret_cast<std::uintptr_t>(block);
    if (alignUp(begin) != begin) {
      // Map a page more and trim both ends; where the address space allows no
      // such detour, the first mapping stays and only its inner pages can be large.
      munmap(block, bytes);
      const std::size_t span = bytes + LARGE_PAGE;
      if (void* wide = mapZeroed(span)) {
        const auto wideBegin = reinterpret_cast<std::uintptr_t>(wide);
        begin = alignUp(wideBegin);
        if (begin > wideBegin) munmap(wide, begin - wideBegin);
        const std::uintptr_t tail = wideBegin + span - (begin + bytes);
        if (tail > 0) munmap(reinterpret_cast<void*>(begin + bytes), tail);
        block = reinterpret_cast<void*>(begin);
      } else {
        block = mapZeroed(bytes);
        if (block == nullptr) return nullptr;
      }
    }
    madvise(block, bytes, MADV_HUGEPAGE);
    return block;
  }
#endif
  return std::calloc(bytes, 1);
}

void releaseZeroed(void* block, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  if (bytes >= LARGE_PAGE && bytes % LARGE_PAGE == 0) {
    if (block != nullptr) munmap(block, bytes);
    return;
  }
#endif
  std::free(block);
}

// Fresh memory is only mapped in when first written, tens of milliseconds
// for a large table: a search must not pay that against its clock.
void touchPages(void* block, std::size_t bytes) {
  volatile auto* bytePointer = static_cast<volatile unsigned char*>(block);
  for (std::size_t i = 0; i < bytes; i += SMALL_PAGE) bytePointer[i] = 0;
}

// The whole table is far larger than the caches: streaming stores zero it
// without first reading every line in, and leave the caches to the search.
void zeroLarge(void* block, std::size_t bytes) {
#if defined(__SSE2__)
  if (reinterpret_cast<std::uintptr_t>(block) % 64 == 0 && bytes % 64 == 0) {
    auto* line = static_cast<__m128i*>(block);
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t i = 0; i < bytes / 16; i += 4) {
      _mm_stream_si128(line + i, zero);
      _mm_stream_si128(line + i + 1, zero);
      _mm_stream_si128(line + i + 2, zero);
      _mm_stream_si128(line + i + 3, zero);
    }
    _mm_sfence();
    return;
  }
#endif
  std::memset(block, 0, bytes);
}
