#pragma once

// Play below full strength (UCI_LimitStrength with UCI_Elo): a search held to
// a node budget that grows with the level and finding several lines, and a
// choice among the lines within a margin of the best by score plus a random
// bonus that grows as the level falls. Weak levels thus see little and choose
// loosely; strong levels see more and rarely stray from the best.

#include <cstdint>

#include "search/searchstate.h"

inline constexpr int MIN_LEVEL_ELO = 800;
inline constexpr int MAX_LEVEL_ELO = 2000;
inline constexpr int DEFAULT_LEVEL_ELO = 1500;

// What a level plays with.
struct LevelSettings {
  std::int64_t nodes;  // the search's budget
  int lines;           // the lines each iteration finds, the candidates
  int margin;          // centipawns: the most the random bonus adds to a line's score
};

// The settings of a rating, interpolated between the calibrated rows.
[[nodiscard]] LevelSettings levelSettings(int elo);

// Starts a game's randomness: from the number in the environment variable
// VARNOCK_LEVEL_SEED when it holds one (the same moves every time, for tests),
// otherwise from the clock. Process start and ucinewgame call it.
void startLevelGame();

// Searches request.board with getBestMove within the level's budget and the
// go's own limits, with the level's lines or the go's if more, and returns the
// root move of the line chosen, or 0 when the root has no legal move;
// request.ponderMove is its line's second move. The info lines are the
// search's, and the last with a pv is the line chosen, printed again where it
// was not. A forced move (or none) takes one iteration, ponderhit or not.
[[nodiscard]] Move getLevelMove(SearchRequest& request, int elo);
