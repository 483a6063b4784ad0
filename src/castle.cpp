/*
 * Checks castling mask entries for three squares at compile time.
 */
#include "castle.h"

static_assert(CastleMask[4] == 12 && CastleMask[60] == 3 && CastleMask[27] == 15);
