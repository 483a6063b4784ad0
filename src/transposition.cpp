#include "transposition.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TranspositionTable Table{};
PawnTable PTable{};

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

}  // namespace

bool initializeTranspositionTable(TranspositionTable& table, int size) {
  if (size == table.keySize && table.buckets != nullptr) {
    table.generation = static_cast<std::uint8_t>((table.generation + 1) & 31);
    return true;
  }
  if (size < 0 || size > 31) return false;
  const std::size_t count = std::size_t{1} << size;
  const std::size_t bytes = count * sizeof(TranspositionBucket);
  if (bytes / sizeof(TranspositionBucket) != count) return false;  // beyond a 32-bit address space
  // The new array comes first, so that a failure keeps the old one; where
  // both do not fit at once, the old one makes room and, failing that, comes back.
  void* block = allocateZeroed(bytes);
  if (block == nullptr && table.buckets != nullptr) {
    const int oldSize = table.keySize;
    destroyTranspositionTable(table);
    block = allocateZeroed(bytes);
    if (block == nullptr) {
      (void)initializeTranspositionTable(table, oldSize);
      return false;
    }
  }
  if (block == nullptr) return false;
  destroyTranspositionTable(table);
  touchPages(block, bytes);
  table.buckets = static_cast<TranspositionBucket*>(block);
  table.numBuckets = static_cast<std::uint32_t>(count);
  table.keySize = size;
  return true;
}

int tableKeySizeForMib(std::size_t mib) {
  if (mib < TABLE_MIN_MIB || mib > TABLE_MAX_MIB) return -1;
  // A MiB holds 2^15 buckets; the size rounds down to a power of two.
  int log = 0;
  while ((mib >> (log + 1)) != 0) log++;
  return 15 + log;
}

bool resizeTranspositionTable(TranspositionTable& table, std::size_t mib) {
  const int size = tableKeySizeForMib(mib);
  if (size < 0) return false;
  if (size == table.keySize && table.buckets != nullptr) return true;
  return initializeTranspositionTable(table, size);
}

std::size_t transpositionTableMib(const TranspositionTable& table) {
  return std::size_t{table.numBuckets} * sizeof(TranspositionBucket) >> 20;
}

bool ageTranspositionTable(TranspositionTable& table) {
  if (table.buckets == nullptr && !initializeTranspositionTable(table, TABLE_KEY_SIZE)) return false;
  table.generation = static_cast<std::uint8_t>((table.generation + 1) & 31);
  return true;
}

void destroyTranspositionTable(TranspositionTable& table) {
  releaseZeroed(table.buckets, std::size_t{table.numBuckets} * sizeof(TranspositionBucket));
  table.buckets = nullptr;
  table.numBuckets = 0;
  table.keySize = 0;
  table.generation = 0;
  table.used = 0;
}

void clearTranspositionTable(TranspositionTable& table) {
  table.generation = 0;
  table.used = 0;
  if (table.buckets != nullptr) {
    zeroLarge(table.buckets, std::size_t{table.numBuckets} * sizeof(TranspositionBucket));
  }
}

TranspositionEntry* getTranspositionEntry(TranspositionTable& table, std::uint64_t hash, int turn) {
  TranspositionBucket& bucket = table.buckets[hash & (table.numBuckets - 1)];
  const auto high = static_cast<std::uint16_t>(hash >> 48);
  for (TranspositionEntry& entry : bucket.entries) {
    if (entry.hashHigh == high && entry.turn() == turn) {
      entry.flags = static_cast<std::uint8_t>((entry.flags & 7) | (table.generation << 3));
      return &entry;
    }
  }
  return nullptr;
}

void storeTranspositionEntry(TranspositionTable& table, int depth, int turn, int kind, int value,
                             Move bestMove, std::uint64_t hash) {
  TranspositionBucket& bucket = table.buckets[hash & (table.numBuckets - 1)];
  const auto high = static_cast<std::uint16_t>(hash >> 48);
  TranspositionEntry* slot = nullptr;
  for (TranspositionEntry& entry : bucket.entries) {
    if (entry.kind() == 0) {
      table.used++;
      slot = &entry;
      break;
    }
    if (entry.hashHigh == high && entry.turn() == turn) {
      slot = &entry;
      break;
    }
  }
  if (slot == nullptr) {
    // Prefer entries from earlier searches; among equals the shallowest,
    // and on equal depth the later slot.
    TranspositionEntry* stale = nullptr;
    TranspositionEntry* current = nullptr;
    for (TranspositionEntry& entry : bucket.entries) {
      TranspositionEntry*& pick = entry.age() != table.generation ? stale : current;
      if (pick == nullptr || entry.depth <= pick->depth) pick = &entry;
    }
    slot = stale != nullptr ? stale : current;
  }
  slot->depth = static_cast<std::uint8_t>(depth);
  slot->value = static_cast<std::int16_t>(value);
  slot->bestMove = bestMove;
  slot->hashHigh = high;
  slot->flags = static_cast<std::uint8_t>(turn + 2 * kind + 8 * table.generation);
}

void dumpTranspositionTable(const TranspositionTable& table) {
  int histogram[128][4] = {};
  for (std::uint32_t b = 0; b < table.numBuckets; b++) {
    for (const TranspositionEntry& entry : table.buckets[b].entries) {
      if (entry.depth < 128) histogram[entry.depth][entry.kind()]++;
    }
  }
  std::printf("USED %u of %u\n", table.used, table.numBuckets * 4);
  std::printf("\n\n<-----------TRANSPOSITION TABLE---------->\n| Depth  |   PV    |    CUT    |   ALL   |\n");
  for (int depth = 0; depth < 128; depth++) {
    const int* row = histogram[depth];
    if (row[PVNODE] || row[CUTNODE] || row[ALLNODE]) {
      std::printf("|%8d|%9d|%11d|%9d|\n", depth, row[PVNODE], row[CUTNODE], row[ALLNODE]);
    }
  }
  std::printf("\n\n");
  std::fflush(stdout);
}

bool initializePawnTable(PawnTable& table) {
  table.entries = static_cast<PawnEntry*>(std::calloc(PAWN_TABLE_ENTRIES, sizeof(PawnEntry)));
  return table.entries != nullptr;
}

void destroyPawnTable(PawnTable& table) {
  std::free(table.entries);
  table.entries = nullptr;
}
