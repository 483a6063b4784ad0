#pragma once

// Syzygy endgame tables, probed through Fathom (third_party/fathom): loading
// them, the root's ranking of its moves by the distance-to-zero tables, and
// the win/draw/loss probe of the search. The WebAssembly build has no tables:
// there everything here reports none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rules/board.h"
#include "search/searchstate.h"

inline constexpr int TABLEBASE_MAX_PIECES = 7;
inline constexpr int TABLEBASE_MAX_PROBE_DEPTH = 100;

// What is loaded and how the search uses it. Written between searches only
// (by the options), read by every search thread.
// The search's probing settings as the uci reply offers them.
inline constexpr int TABLEBASE_DEFAULT_PROBE_DEPTH = 1;
inline constexpr int TABLEBASE_DEFAULT_PROBE_LIMIT = TABLEBASE_MAX_PIECES;
inline constexpr bool TABLEBASE_DEFAULT_RULE50 = true;

struct TablebaseSettings {
  int tables = 0;                                  // WDL tables found
  int withDtz = 0;                                 // of them, those with their DTZ table
  int largest = 0;                                 // the most pieces a loaded table holds; 0: none loaded
  int probeDepth = TABLEBASE_DEFAULT_PROBE_DEPTH;  // the least remaining depth at which the search probes
  int probeLimit = TABLEBASE_DEFAULT_PROBE_LIMIT;  // the most pieces the search probes
  bool useRule50 = TABLEBASE_DEFAULT_RULE50;       // a win beyond the fifty-move rule is a draw
  std::vector<std::string> refused;                // the files the last load refused: "path: why"
};

extern TablebaseSettings Tablebases;

// Closes the tables loaded before and opens those found in path: folders
// separated by ':' (';' on Windows); "" and "<empty>" load none. A missing or
// unreadable folder adds none. Every file found is checked before it is
// used; those that fail are left out and named in Tablebases.refused.
void loadTablebases(std::string_view path);

// The most pieces a position in the search may have to be probed (0: none).
[[nodiscard]] inline int tablebaseSearchPieces() {
  return Tablebases.largest < Tablebases.probeLimit ? Tablebases.largest : Tablebases.probeLimit;
}

// When the tables cover the root (no more pieces than the largest table, no
// castling rights), keeps among root's moves only those that keep the best
// result the tables give (all of them when every move loses), ranked by the
// distance-to-zero tables where they are loaded, else by win/draw/loss. Not
// safe beside another call: the main search thread's alone. Its probes count
// in thread.tbHits.
[[nodiscard]] TablebaseRoot rankRootMoves(SearchThread& thread, const Board& board, SearchRoot& root);

// The win/draw/loss probe of a position right after a capture or pawn move
// (its clock 0, no castling rights): true with the result as a value at
// height and its bound (exact for a draw, lower for a win, upper for a loss),
// counted in thread.tbHits; false when no table answers.
[[nodiscard]] bool probeTablebase(SearchThread& thread, const Board& board, int height, int& value,
                                  Bound& bound);
