#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rules/board.h"

// Sets every field of board from fen. Reads at most fen.size() characters and
// never writes outside the mailbox, whatever the text; a FEN's trailing text
// (a move list) is ignored, and so are castling letters without their king
// and rook.
void initializeBoard(Board& board, std::string_view fen);

// Why fen is not the text of a position, or nullptr: eight ranks of eight
// squares, a side 'w' or 'b', and castling and en-passant fields, when
// present, of their forms. Castling letters are X-FEN's (KQkq, a file letter
// for an inner rook) or Shredder's (the rooks' files, HAha), with at most one
// right each side of a king; a letter without its king and rook on their home
// rank is no fault (it grants nothing: see castlingNotes). Fields may be
// separated by runs of blanks and tabs.
[[nodiscard]] const char* fenProblem(std::string_view fen);

// What initializeBoard makes of fen's castling letters beyond the rights they
// grant, one sentence each: every letter dropped because its king or rook is
// not on its home rank, with why ("castling 'K' dropped: no white rook on the
// first rank on the h-file side of the king"), then the letters that repeat
// another ("castling 'K', 'q' repeated: each letter is read once"). Empty for a
// field without either.
[[nodiscard]] std::vector<std::string> castlingNotes(std::string_view fen);
