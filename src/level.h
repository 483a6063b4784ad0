#pragma once

// Play below full strength (UCI_LimitStrength with UCI_Elo): a search held to
// a node budget that grows with the level, whose root scores every move
// within a margin of the best, and a choice among those moves by score plus a
// random bonus that grows as the level falls. Weak levels thus see little and
// choose loosely; strong levels see more and rarely stray from the best.

#include <cstdint>

#include "searchstate.h"

inline constexpr int MIN_LEVEL_ELO = 800;
inline constexpr int MAX_LEVEL_ELO = 2000;
inline constexpr int DEFAULT_LEVEL_ELO = 1500;

// What a level plays with.
struct LevelSettings {
  std::int64_t nodes;  // the search's budget
  int margin;          // centipawns: the most the random bonus adds to a move's score
};

// The settings of a rating, interpolated between the calibrated rows.
[[nodiscard]] LevelSettings levelSettings(int elo);

// Starts a game's randomness: from the number in the environment variable
// VARNOCK_LEVEL_SEED when it holds one (the same moves every time, for tests),
// otherwise from the clock. Process start and ucinewgame call it.
void startLevelGame();

// Searches request.board as getBestMove does, within the level's budget and
// the go's own limits, and returns the move chosen, or 0 when the root has no
// legal move; request.ponderMove is its line's second move. The info lines are
// those of the search, and when the move chosen is not the best one found, a
// last line shows the chosen move's score and line.
[[nodiscard]] Move getLevelMove(SearchRequest& request, int elo);
