/*
 * Sets a board up from a FEN or a whole "position" line and refuses what cannot be searched or
 * played. setupPosition normalises the blanks, loads the FEN or the start position, settles the
 * Chess960 flag and passes the line to playMoveList, which looks each token up with findMove and
 * makes the move. Problems come back as text, with nullptr or an empty string for success. After a
 * refusal the board may hold a rejected position or a partly played line, so set it up again
 * before use.
 */
#include "rules/position.h"

#include <algorithm>
#include <cstring>

#include "platform/input.h"
#include "rules/bitutils.h"
#include "rules/fen.h"
#include "rules/move.h"
#include "rules/movegen.h"
#include "rules/notation.h"

const char* positionProblem(const Board& board) {
  const Bitboard kings = board.typeBitboards[KING];
  if (countSetBits(kings & board.colourBitboards[WHITE]) != 1) return "white must have exactly one king";
  if (countSetBits(kings & board.colourBitboards[BLACK]) != 1) return "black must have exactly one king";
  const Bitboard pawns = board.typeBitboards[PAWN];
  if (pawns & (RANKS[0] | RANKS[7])) return "a pawn stands on the first or last rank";
  for (int colour = WHITE; colour <= BLACK; colour++) {
    const Bitboard own = board.colourBitboards[colour];
    if (countSetBits(own) > 16)
      return colour == WHITE ? "white has more than 16 men" : "black has more than 16 men";
    const int ownPawns = countSetBits(pawns & own);
    if (ownPawns > 8)
      return colour == WHITE ? "white has more than eight pawns" : "black has more than eight pawns";
    // Pieces beyond the starting set can only come from promoted pawns.
    auto beyond = [&](int type, int start) {
      return std::max(0, countSetBits(board.typeBitboards[type] & own) - start);
    };
    const int promoted = beyond(QUEEN, 1) + beyond(ROOK, 2) + beyond(BISHOP, 2) + beyond(KNIGHT, 2);
    // Each missing pawn allows one extra piece: three queens beside seven pawns make promoted 2
    // against 8 - 7 = 1, and the position is refused.
    if (promoted > 8 - ownPawns)
      return colour == WHITE ? "white has more promoted pieces than missing pawns"
                             : "black has more promoted pieces than missing pawns";
  }
  if (inCheck(board, !board.sideToMove)) return "the side not to move is in check";
  return nullptr;
}

const char* setupFromFen(Board& board, std::string_view fen) {
  if (const char* problem = fenProblem(fen)) return problem;
  initializeBoard(board, fen);
  // By now the board has been overwritten, so a refusal from here leaves the refused position on
  // it.
  return positionProblem(board);
}

namespace {

// Long games keep only their latest positions, so the search always has room
// for its own line; repetitions that far back no longer matter.
void trimHistory(Board& board) {
  constexpr int limit = KEY_HISTORY_SIZE - SEARCH_HISTORY_ROOM;
  if (board.historyLength <= limit) return;
  // Cutting to half the limit, not just to the limit, keeps the copying rare. Were the limit 100,
  // a length of 101 would drop the oldest 51 keys and leave room for 50 more before the next cut.
  const int keep = limit / 2;
  const int drop = board.historyLength - keep;
  std::memmove(board.keyHistory.data(), board.keyHistory.data() + drop, keep * sizeof(board.keyHistory[0]));
  board.historyLength = keep;
}

std::string playMoveList(Board& board, std::string_view line) {
  const std::size_t movesAt = line.find("moves");
  if (movesAt == std::string_view::npos) return {};
  std::size_t pos = movesAt + 6;
  while (pos < line.size()) {
    std::size_t length = 4;
    // A fifth character that is not a blank is a promotion letter, as in "e7e8q"; at the line's
    // end "e2e4" stays at four.
    if (pos + 4 < line.size() && line[pos + 4] != ' ') length = 5;
    const std::string_view token = line.substr(pos, length);
    pos += length;

    const Move move = findMove(board, token);
    if (move == 0) return "no legal move '" + std::string(token) + "' in this position";
    UndoRecord undo(board);
    applyMove(board, move, undo);
    if (inCheck(board, !board.sideToMove))
      return "illegal move '" + std::string(token) + "': it leaves the king in check";
    trimHistory(board);
    while (pos < line.size() && line[pos] == ' ') pos++;
  }
  return {};
}

}  // namespace

// Spells every generated move and compares the text instead of parsing the token, so moveToString
// alone decides how castles and promotions must be written. 0 can mean no match because no
// generated move goes from a1 to a1.
Move findMove(const Board& board, std::string_view token) {
  Move moves[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  for (int i = count - 1; i >= 0; i--) {
    char text[6];
    moveToString(text, moves[i], board);
    if (token == text) return moves[i];
  }
  return 0;
}

std::string_view positionFen(std::string_view line) {
  const std::size_t fenAt = line.find("fen");
  if (fenAt == std::string_view::npos || fenAt + 4 >= line.size()) return {};
  std::string_view fen = line.substr(fenAt + 4);
  // A FEN without its last fields may run straight into the move list.
  if (const std::size_t movesAt = fen.find("moves"); movesAt != std::string_view::npos)
    fen = fen.substr(0, movesAt);
  while (!fen.empty() && fen.back() == ' ') fen.remove_suffix(1);
  return fen;
}

std::string setupPosition(Board& board, std::string_view rawLine, bool chess960) {
  const std::string line = normalizeWhitespace(rawLine);
  if (const std::size_t fenAt = line.find("fen"); fenAt != std::string_view::npos) {
    if (fenAt + 4 >= line.size()) return "no FEN after 'fen'";
    if (const char* problem = setupFromFen(board, positionFen(line)))
      return std::string("unusable position: ") + problem;
  } else if (line.find("startpos") != std::string::npos) {
    initializeBoard(board, START_FEN);
  } else {
    return "position needs 'startpos' or 'fen'";
  }
  // The OR keeps a flag that setup left set. This must precede the move list, since findMove
  // spells White's standard kingside castle "e1h1" with the flag and "e1g1" without it.
  board.chess960 = board.chess960 || chess960;
  return playMoveList(board, line);
}
