#pragma once

// Small fixtures shared by the board, move, generator and perft tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/movegen.h"
#include "src/rules/notation.h"
#include "src/rules/position.h"

// A board on the heap (it is large), set up from fen.
inline std::unique_ptr<Board> boardFromFen(std::string_view fen) {
  auto board = std::make_unique<Board>();
  initializeBoard(*board, fen);
  return board;
}

inline std::vector<Move> allMoves(const Board& board) {
  std::vector<Move> moves(MAX_MOVES);  // exactly a list's room, so a sanitizer sees an overrun
  int count = 0;
  genAllMoves(board, moves.data(), count);
  moves.resize(count);
  return moves;
}

inline std::vector<Move> nonQuietMoves(const Board& board) {
  std::vector<Move> moves(MAX_MOVES);  // exactly a list's room, so a sanitizer sees an overrun
  int count = 0;
  genAllNonQuiet(board, moves.data(), count);
  moves.resize(count);
  return moves;
}

// The move's text as board writes it; without a board, as a standard game does.
inline std::string moveText(Move move, const Board& board) {
  char text[6];
  moveToString(text, move, board);
  return text;
}

inline std::string moveText(Move move) {
  static const std::unique_ptr<Board> standard = boardFromFen(START_FEN);
  return moveText(move, *standard);
}

inline std::vector<std::string> moveTexts(const std::vector<Move>& moves) {
  std::vector<std::string> texts;
  for (Move move : moves) texts.push_back(moveText(move));
  return texts;
}

// The legal moves in generation order, as the engine finds them.
inline std::vector<Move> legalMoves(Board& board) {
  std::vector<Move> moves(MAX_MOVES);
  int count = 0;
  genLegalMoves(board, moves.data(), count);
  moves.resize(count);
  return moves;
}

// The FEN of the board's placement, side, rights and en-passant square, read
// from the mailbox only (the rights' rooks from the castling paths), so that a
// fresh setup from it is independent of the incremental fields.
inline std::string boardToFen(const Board& board) {
  static constexpr std::string_view letters = "Pp??Nn??Bb??Rr??Qq??Kk";
  std::string fen;
  for (int rank = 7; rank >= 0; rank--) {
    int gap = 0;
    for (int file = 0; file < 8; file++) {
      int code = board.mailbox[rank * 8 + file];
      if (code == EMPTY) {
        gap++;
        continue;
      }
      if (gap) fen += static_cast<char>('0' + gap);
      gap = 0;
      fen += letters.at(code);
    }
    if (gap) fen += static_cast<char>('0' + gap);
    if (rank) fen += '/';
  }
  fen += board.sideToMove == WHITE ? " w " : " b ";
  // A Chess960 game names each right by its rook's file (Shredder form).
  std::string rights;
  for (int index = 0; index < 4; index++) {
    if (!(board.castlingRights >> index & 1)) continue;
    const char white = board.chess960 ? static_cast<char>('A' + fileOf(board.castlingPaths[index].rookFrom))
                                      : "KQ"[index & 1];
    rights += index < 2 ? white : static_cast<char>(white - 'A' + 'a');
  }
  fen += rights.empty() ? "-" : rights;
  fen += ' ';
  if (board.enPassantSquare < 0) {
    fen += '-';
  } else {
    fen += static_cast<char>('a' + (board.enPassantSquare & 7));
    fen += static_cast<char>('1' + (board.enPassantSquare >> 3));
  }
  fen += " 0 1";
  return fen;
}

// Runs fn with standard output sent to a temporary file and returns what it wrote.
template <typename Fn>
std::string captureStdout(Fn&& fn) {
  std::cout.flush();
  std::fflush(stdout);
  FILE* sink = std::tmpfile();
  if (!sink) return "<no temporary file>";
  const int saved = dup(1);
  dup2(fileno(sink), 1);
  fn();
  std::cout.flush();
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  std::string text;
  std::rewind(sink);
  for (int c; (c = std::fgetc(sink)) != EOF;) text += static_cast<char>(c);
  std::fclose(sink);
  return text;
}

// Field-by-field equality of every meaningful field: the sink slots and the
// key history beyond historyLength carry no meaning.
inline testing::AssertionResult sameBoard(const Board& a, const Board& b) {
  auto differ = [](const char* field) { return testing::AssertionFailure() << field << " differs"; };
  if (a.mailbox != b.mailbox) return differ("mailbox");
  for (int c = 0; c < 2; c++)
    if (a.colourBitboards[c] != b.colourBitboards[c])
      return differ("colourBitboards")
             << " [" << c << "] " << std::hex << a.colourBitboards[c] << " vs " << b.colourBitboards[c];
  for (int t = 0; t < 6; t++)
    if (a.typeBitboards[t] != b.typeBitboards[t])
      return differ("typeBitboards") << " [" << t << "] " << std::hex << a.typeBitboards[t] << " vs "
                                     << b.typeBitboards[t];
  if (a.sideToMove != b.sideToMove) return differ("sideToMove");
  if (a.castlingRights != b.castlingRights) return differ("castlingRights");
  if (a.halfmoveClock != b.halfmoveClock) return differ("halfmoveClock");
  if (a.enPassantSquare != b.enPassantSquare) return differ("enPassantSquare");
  if (a.pawnHash != b.pawnHash) return differ("pawnHash");
  if (a.positionHash != b.positionHash) return differ("positionHash");
  if (a.openingScore != b.openingScore) return differ("openingScore");
  if (a.endgameScore != b.endgameScore) return differ("endgameScore");
  if (a.historyLength != b.historyLength) return differ("historyLength");
  if (a.historyLength > KEY_HISTORY_SIZE) return differ("historyLength range");
  for (int i = 0; i < a.historyLength; i++)
    if (a.keyHistory[i] != b.keyHistory[i]) return differ("keyHistory") << " [" << i << "]";
  if (a.pieceCount != b.pieceCount) return differ("pieceCount");
  if (a.castled != b.castled) return differ("castled");
  for (int index = 0; index < 4; index++) {
    if (!(a.castlingRights >> index & 1)) continue;
    const CastlingPath &p = a.castlingPaths[index], &q = b.castlingPaths[index];
    if (p.rookFrom != q.rookFrom || p.move != q.move || p.empty != q.empty || p.safe != q.safe)
      return differ("castlingPaths") << " [" << index << "]";
  }
  if (a.castleMask != b.castleMask) return differ("castleMask");
  if (a.castlingSquares != b.castlingSquares) return differ("castlingSquares");
  if (a.chess960 != b.chess960) return differ("chess960");
  return testing::AssertionSuccess();
}
