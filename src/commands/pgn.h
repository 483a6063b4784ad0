#pragma once

// A game's text: PGN read through chess-library (third_party/chess-library,
// reached from pgn.cpp alone), and moves turned between SAN and coordinate
// text on that library's board. The engine's own board never sees SAN.
//
// This header is C++17 and includes nothing of the engine: pgn.cpp is built
// as C++17, which the library needs with GCC 12.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One game's text as it stands in the input.
struct PgnRecord {
  std::string text;
  int firstLine = 1;   // of the input, counted from 1
  bool ended = false;  // its move text ends with 1-0, 0-1, 1/2-1/2 or *
  std::string result;  // that marker, when it has one
};

// Cuts a PGN text into its games: a game starts at a tag line ("[Name ...")
// that follows move text. A comment left open is closed by a blank line and
// a whole tag line after it, so that one broken game does not swallow the rest.
[[nodiscard]] std::vector<PgnRecord> splitPgnGames(std::string_view text);

// What a game's text says, read for its syntax only (the moves are not played).
struct PgnGame {
  std::vector<std::pair<std::string, std::string>> tags;  // in their order
  std::string comment;                                    // before the first move
  std::vector<std::string> moves;                         // SAN as written, marks included
  std::vector<std::string> comments;                      // after each move ("" for none)
  std::string problem;                                    // why it cannot be read; "" when it can
};

// Reads one record's tags, moves and comments (variations and NAGs are
// dropped). A record without tags is read as move text alone.
[[nodiscard]] PgnGame readPgnGame(const PgnRecord& record);

// The value of tag name (case as written), or "" when the game has none.
[[nodiscard]] std::string pgnTag(const PgnGame& game, std::string_view name);

// Plays the SAN moves from fen and puts each in coordinate text into uci
// (castles as the king taking its rook when chess960, as the engine writes
// them). Returns "" or, for the first move that cannot be played, why;
// failedAt is then its index (-1 when fen cannot be read; otherwise the
// count of moves).
[[nodiscard]] std::string sanToUci(std::string_view fen, bool chess960, const std::vector<std::string>& san,
                                   std::vector<std::string>& uci, int& failedAt);

// The SAN of line (coordinate moves) played after played (coordinate moves)
// from fen; it stops at the first move that is not legal there.
[[nodiscard]] std::vector<std::string> uciToSan(std::string_view fen, bool chess960,
                                                const std::vector<std::string>& played,
                                                const std::vector<std::string>& line);
