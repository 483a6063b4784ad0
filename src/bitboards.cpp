/*
 * Stops the build if the masks for rank 8 or file h change.
 */
#include "bitboards.h"

static_assert(RANKS[7] == 0xFF00000000000000ull && FILES[7] == 0x8080808080808080ull);
