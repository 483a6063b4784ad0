#pragma once

#include <string_view>

#include "board.h"

// Sets every field of board from fen. Reads at most fen.size() characters and
// never writes outside the mailbox, whatever the text; a FEN's trailing text
// (a move list) is ignored, and so are castling letters without their king
// and rook.
void initializeBoard(Board& board, std::string_view fen);

// Why fen is not the text of a position, or nullptr: eight ranks of eight
// squares, a side 'w' or 'b', and castling and en-passant fields, when
// present, of their forms. Castling letters are X-FEN's (KQkq, a file letter
// for an inner rook) or Shredder's (the rooks' files, HAha), each with its
// king and rook on their home rank and one rook each side of the king. Fields
// may be separated by runs of blanks and tabs.
[[nodiscard]] const char* fenProblem(std::string_view fen);
