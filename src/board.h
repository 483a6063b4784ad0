#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "bitboards.h"
#include "types.h"

inline constexpr int KEY_HISTORY_SIZE = 2048;
// Entries the search may add on top of a position's move list: one per ply of
// its deepest path. The protocol trims long games to leave this much free.
inline constexpr int SEARCH_HISTORY_ROOM = 256;
static_assert(SEARCH_HISTORY_ROOM < KEY_HISTORY_SIZE);

// The half-move clock counts on to here and stays; the fifty-move rule needs
// only 100, and a bounded count cannot overflow however long the move list.
inline constexpr int HALFMOVE_CLOCK_CAP = 9999;

inline constexpr const char* START_FEN = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

struct Board {
  std::array<int, 64> mailbox;
  std::array<Bitboard, 3> colourBitboards;  // [2] is the sink indexed by EMPTY's colour
  std::array<Bitboard, 7> typeBitboards;    // [6] is the sink indexed by EMPTY's type
  int sideToMove;
  int castlingRights;
  int halfmoveClock;
  int enPassantSquare;
  std::uint64_t pawnHash;
  std::uint64_t positionHash;
  int openingScore;
  int endgameScore;
  std::array<std::uint64_t, KEY_HISTORY_SIZE> keyHistory;
  int historyLength;
  int pieceCount;
  std::array<int, 2> castled;
};

// Sets every field of board from fen. Reads at most fen.size() characters and
// never writes outside the mailbox, whatever the text; a FEN's trailing text
// (a move list) is ignored.
void initializeBoard(Board& board, std::string_view fen);

void printBoard(const Board& board);

// Leaves of the legal move tree, depth plies deep; the board is left unchanged.
[[nodiscard]] std::uint64_t perft(Board& board, int depth);

// Why the engine cannot search this position, or nullptr when it can: each side
// has exactly one king, at most 16 men and eight pawns, no more promoted pieces
// than missing pawns, no pawn on the first or last rank, and the side not to
// move is not in check.
[[nodiscard]] const char* positionProblem(const Board& board);

// Why fen is not the text of a position, or nullptr: eight ranks of eight
// squares, a side 'w' or 'b', and castling and en-passant fields, when
// present, of their forms. Fields may be separated by runs of blanks and tabs.
[[nodiscard]] const char* fenProblem(std::string_view fen);

// Sets board up from fen, unless fenProblem refuses the text (the board is then
// left as it was); returns why the text or the position is refused, or nullptr.
[[nodiscard]] const char* setupFromFen(Board& board, std::string_view fen);
