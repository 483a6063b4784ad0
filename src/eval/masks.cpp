/*
 * Computes the pawn-structure and outpost masks during compilation and exports them as constant
 * tables indexed by square, most by colour first. buildMasks fills one Masks value in order: the
 * passed masks are cut from the isolated ones, and the outpost masks from the passed ones. Squares
 * count from a1 = 0, so a higher rank is ahead for White and behind for Black.
 */
#include "eval/masks.h"

#include "rules/types.h"

namespace {

struct Masks {
  std::array<Bitboard, 64> isolated{};
  std::array<std::array<Bitboard, 64>, 2> passed{};
  std::array<std::array<Bitboard, 64>, 2> outpostSquares{};
  std::array<Bitboard, 2> outpostRanks{};
  std::array<std::array<Bitboard, 64>, 2> connected{};
};

constexpr Masks buildMasks() {
  Masks m;
  auto& IsolatedPawnMasks = m.isolated;
  auto& PassedPawnMasks = m.passed;
  auto& OutpostSquareMasks = m.outpostSquares;
  auto& OutpostRanks = m.outpostRanks;
  auto& PawnConnectedMasks = m.connected;

  for (int s = 0; s < 64; s++) {
    const int file = s & 7;
    Bitboard neighbours = 0;
    if (file > 0) neighbours |= FILES[file - 1];
    if (file < 7) neighbours |= FILES[file + 1];
    IsolatedPawnMasks[s] = neighbours;
  }

  for (int s = 0; s < 64; s++) {
    const int file = s & 7;
    const int rank = s >> 3;
    // For square 28 (e4) the span is the d, e and f files; White keeps ranks 5 to 8 of it, Black
    // ranks 1 to 3. The square's own rank is cleared for both.
    const Bitboard span = FILES[file] | IsolatedPawnMasks[s];
    Bitboard whiteAhead = span;
    for (int r = rank; r >= 0; r--) whiteAhead &= ~RANKS[r];
    Bitboard blackAhead = span;
    for (int r = rank; r <= 7; r++) blackAhead &= ~RANKS[r];
    PassedPawnMasks[WHITE][s] = whiteAhead;
    PassedPawnMasks[BLACK][s] = blackAhead;
    OutpostSquareMasks[WHITE][s] = whiteAhead & ~FILES[file];
    OutpostSquareMasks[BLACK][s] = blackAhead & ~FILES[file];
  }

  OutpostRanks[WHITE] = RANKS[3] | RANKS[4] | RANKS[5];
  OutpostRanks[BLACK] = RANKS[2] | RANKS[3] | RANKS[4];

  // A pawn on the first or last rank has nothing behind it to connect with.
  for (Square s = A2; s < A8; ++s) {
    const int file = s & 7;
    Bitboard white = 0;
    Bitboard black = 0;
    // Without the file tests the offsets would wrap round the board: from a2 (8), s - 1 is h1 (7).
    if (file > 0) {
      white |= squareBit(s - 1) | squareBit(s - 9);
      black |= squareBit(s - 1) | squareBit(s + 7);
    }
    if (file < 7) {
      white |= squareBit(s + 1) | squareBit(s - 7);
      black |= squareBit(s + 1) | squareBit(s + 9);
    }
    PawnConnectedMasks[WHITE][s] = white;
    PawnConnectedMasks[BLACK][s] = black;
  }
  return m;
}

constexpr Masks Built = buildMasks();

}  // namespace

// The extern declarations in masks.h give these tables external linkage; a constexpr object would
// otherwise be private to its source file.
constexpr std::array<Bitboard, 64> IsolatedPawnMasks = Built.isolated;
constexpr std::array<std::array<Bitboard, 64>, 2> PassedPawnMasks = Built.passed;
constexpr std::array<std::array<Bitboard, 64>, 2> OutpostSquareMasks = Built.outpostSquares;
constexpr std::array<Bitboard, 2> OutpostRanks = Built.outpostRanks;
constexpr std::array<std::array<Bitboard, 64>, 2> PawnConnectedMasks = Built.connected;
