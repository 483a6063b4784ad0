#pragma once

#include <string>
#include <string_view>

#include "rules/board.h"

// Why the engine cannot search this position, or nullptr when it can: each side
// has exactly one king, at most 16 men and eight pawns, no more promoted pieces
// than missing pawns, no pawn on the first or last rank, and the side not to
// move is not in check.
[[nodiscard]] const char* positionProblem(const Board& board);

// Sets board up from fen, unless fenProblem refuses the text (the board is then
// left as it was); returns why the text or the position is refused, or nullptr.
[[nodiscard]] const char* setupFromFen(Board& board, std::string_view fen);

// The generated move whose text is token, or 0. Pseudo-legal: the caller tests legality.
[[nodiscard]] Move findMove(const Board& board, std::string_view token);

// The FEN text of a "position ... fen FEN [moves ...]" line, as normalizeWhitespace
// leaves it, without the blank before its move list; empty when there is none.
[[nodiscard]] std::string_view positionFen(std::string_view line);

// Sets up the position of a "position ..." line and plays its move list; with
// chess960 the game is a Chess960 one whatever the position (its castles are
// read and written as the king taking its rook). Returns an empty string on
// success, otherwise why the line was refused.
[[nodiscard]] std::string setupPosition(Board& board, std::string_view line, bool chess960 = false);
