/*
 * Allocates the pawn table's entries zeroed and frees them; the pointer is nulled, so destroying
 * twice is harmless.
 */
#include "eval/pawntable.h"

#include <cstdlib>

bool initializePawnTable(PawnTable& table) {
  table.entries = static_cast<PawnEntry*>(std::calloc(PAWN_TABLE_ENTRIES, sizeof(PawnEntry)));
  return table.entries != nullptr;
}

void destroyPawnTable(PawnTable& table) {
  std::free(table.entries);
  table.entries = nullptr;
}
