#include "eval/wdl.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "rules/bitutils.h"

namespace {

// The model: for a score s in centipawns, shaped as t = 100 (|s| / 100)^gamma
// with the sign of s, win = 1 / (1 + e^((a - t) / b)) and loss =
// 1 / (1 + e^((a + t) / b)), the rest a draw; a and b are cubics in the
// material m (clamped to the range the games cover), x = m / 78:
// a = a0 + a1 x + a2 x^2 + a3 x^3 (the shaped score at which a win is as
// likely as not), b likewise (how fast the chances turn). A gamma below 1
// makes them turn faster near a level score and slower far from it.
//
// An exact 0 is apart: the search gives it to the draws it sees (repetitions,
// the fifty-move rule, dead material), so a 0 is a draw far more often than a
// score of a centipawn either way. Its draw chance is 1 / (1 + e^-(z0 + z1 x)),
// the rest shared evenly.
//
// Fitted by scripts/wdl-fit fit (maximum likelihood) on 1,000 games of the
// engine against itself at 10+0.1 (fastchess, one thread and a 16 MiB table
// each, the openings of 8moves_v3.pgn in pairs with both colours, on a machine
// shared with other work): 120,488 positions, each move's with the score its
// search gave and the game's result, book moves and mates left out. Checked in
// four parts of whole games, each judged by the fit on the other three: in
// every score band the chances are within 4.3 points of the results
// (docs/review.md).
constexpr std::array<double, 4> WDL_A = {384.826, -1452.813, 2169.392, -991.893};
constexpr std::array<double, 4> WDL_B = {156.605, -457.401, 648.568, -205.002};
constexpr double WDL_GAMMA = 0.8156;
constexpr std::array<double, 2> WDL_ZERO = {3.8566, -4.0955};
constexpr int WDL_MIN_MATERIAL = 10;
constexpr int WDL_MAX_MATERIAL = 78;

[[nodiscard]] double cubic(const std::array<double, 4>& c, double x) {
  return ((c[3] * x + c[2]) * x + c[1]) * x + c[0];
}

}  // namespace

int wdlMaterial(const Board& board) {
  const auto count = [&board](PieceType type) { return countSetBits(board.typeBitboards[type]); };
  return count(PAWN) + 3 * (count(KNIGHT) + count(BISHOP)) + 5 * count(ROOK) + 9 * count(QUEEN);
}

WinChances winChances(int score, int material) {
  if (score >= TB_WIN_BOUND) return {1000, 0, 0};
  if (score <= -TB_WIN_BOUND) return {0, 0, 1000};
  const double x = std::clamp(material, WDL_MIN_MATERIAL, WDL_MAX_MATERIAL) / 78.0;
  if (score == 0) {
    const double draw = 1.0 / (1.0 + std::exp(-(WDL_ZERO[0] + WDL_ZERO[1] * x)));
    const int each = static_cast<int>(std::lround(500 * (1 - draw)));
    return {each, 1000 - 2 * each, each};
  }
  const double a = cubic(WDL_A, x);
  const double b = cubic(WDL_B, x);
  const double t = std::copysign(100.0 * std::pow(std::abs(score) / 100.0, WDL_GAMMA), score);
  const double win = 1.0 / (1.0 + std::exp((a - t) / b));
  const double loss = 1.0 / (1.0 + std::exp((a + t) / b));
  // Both round alone; the draw takes what is left, which a > 0 keeps at 0 or more.
  const int lossPerMille = static_cast<int>(std::lround(1000 * loss));
  const int winPerMille = std::min(static_cast<int>(std::lround(1000 * win)), 1000 - lossPerMille);
  return {winPerMille, 1000 - winPerMille - lossPerMille, lossPerMille};
}
