#include "transposition.h"

#include <cstdlib>

TranspositionTable Table{};
PawnTable PTable{};

bool initalizePawnTable(PawnTable& table) {
  table.entries = static_cast<PawnEntry*>(std::calloc(PAWN_TABLE_ENTRIES, sizeof(PawnEntry)));
  return table.entries != nullptr;
}

void destoryPawnTable(PawnTable& table) {
  std::free(table.entries);
  table.entries = nullptr;
}
