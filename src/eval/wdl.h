#pragma once

// What a score means in games: the chances of a win, a draw and a loss that a
// score of the search gives, from a model fitted on the engine's own games
// (scripts/wdl-fit). They depend on the score and on the material left: the
// same advantage is a surer win with fewer pieces, and level endgames are
// drawn more often than level middlegames.

#include "rules/board.h"

// Per mille, from the side to move's view; they sum to 1000.
struct WinChances {
  int win = 0;
  int draw = 0;
  int loss = 0;
};

// The material on the board, both sides: pawns 1, knights and bishops 3,
// rooks 5, queens 9 (78 at the start).
[[nodiscard]] int wdlMaterial(const Board& board);

// The chances for a score from the side to move's view (centipawns, or a mate
// or endgame-table score: a win of either is 1000/0/0 for its side) with
// material on the board.
[[nodiscard]] WinChances winChances(int score, int material);

// The side to move's expected points in per mille: the wins and half the
// draws (a half per mille is exact in a double, so any reader of the three
// numbers gets the same value).
[[nodiscard]] constexpr double expectedPoints(const WinChances& chances) {
  return chances.win + chances.draw / 2.0;
}
