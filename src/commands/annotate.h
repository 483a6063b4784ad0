#pragma once

// varnock annotate: a PGN of games judged move by move. Each position of a
// game is searched afresh (the table, killers and history cleared, as after
// Clear Hash), so a position and a node or depth budget give the same
// judgement whatever came before it and in any build (with one thread).
//
// A move's loss is the win chance it gave away: the mover's expected points
// (the model's wins and half its draws, per mille, src/eval/wdl.h) after the best
// move less those after the move played, never below 0. The best move's come
// from its line in the search of the position before the move; the played
// move's from its own line there when the search found it among its lines,
// else from the search of the position after it (its score is the one written
// after the move). A forced move (the only legal one) is not judged.

#include <cstdint>
#include <string>

// The marks, by the least loss (per mille of expected points) that earns them.
inline constexpr double INACCURACY_LOSS = 100;  // ?!
inline constexpr double MISTAKE_LOSS = 200;     // ?
inline constexpr double BLUNDER_LOSS = 300;     // ??
// A mate in this many moves or fewer that the move lets go is at least an inaccuracy.
inline constexpr int MISSED_MATE_MOVES = 3;
// A move's accuracy is 100 * e^(-loss / ACCURACY_SCALE) (100 for no loss, 61
// for an inaccuracy's 100, 22 for a blunder's 300); a side's is the mean over
// its judged moves.
inline constexpr double ACCURACY_SCALE = 200;

// A position's budget when none is given: about a second on one core of a
// busy machine, so that a 40-move game takes about a minute.
inline constexpr std::int64_t DEFAULT_ANNOTATE_NODES = 2000000;
// The plies of a better line written as its variation.
inline constexpr int VARIATION_PLIES = 12;

struct AnnotateSettings {
  std::string input;  // a PGN file; "" or "-": standard input
  // A position's limits, the first reached ending its search; 0: none.
  std::int64_t nodes = 0;
  int depth = 0;
  int movetimeMs = 0;
  int threads = 1;
  int lines = 1;  // the best lines each position's search finds (MultiPV)
  int jobs = 1;   // games annotated at once, each in a process of its own
};

enum class Mark { None, Inaccuracy, Mistake, Blunder };

// The mark a move with this loss earns (missed mates aside).
[[nodiscard]] Mark markForLoss(double loss);

// A move's accuracy from its loss.
[[nodiscard]] double moveAccuracy(double loss);

// Reads the games of settings.input and writes them annotated to standard
// output, a progress line on standard error; a game that cannot be read is
// named there and skipped. Returns the exit status: 0 when every game was
// annotated, 1 when one or more were skipped (or there were none), 2 when the
// input cannot be read or the engine cannot be set up.
[[nodiscard]] int annotateGames(const AnnotateSettings& settings);
