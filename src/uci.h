#pragma once

#include <string>
#include <string_view>

#include "board.h"
#include "searchlimits.h"

struct SearchRequest;

// out needs room for 6 characters.
void moveToString(char* out, Move move);
// From and to squares only, never a promotion letter.
void printMove(Move move);

[[nodiscard]] int stringEquals(std::string_view a, std::string_view b);
[[nodiscard]] int stringStartsWith(std::string_view str, std::string_view pattern);
[[nodiscard]] int stringContains(std::string_view str, std::string_view pattern);

enum class LineResult { Continue, Exit };

// Handles one protocol line (without its line end); blanks and tabs may
// separate its tokens in any number. Replies go to standard output; on Exit,
// the reason for a bad line has been written to standard error.
[[nodiscard]] LineResult handleLine(SearchRequest& request, std::string_view line);

// The line with every run of blanks and tabs made one blank and none at either end.
[[nodiscard]] std::string normalizeWhitespace(std::string_view line);

// Sets up the position of a "position ..." line and plays its move list.
// Returns an empty string on success, otherwise why the line was refused.
[[nodiscard]] std::string setupPosition(Board& board, std::string_view line);

// Reads the limits of a "go ..." line; false when a limit has no value.
[[nodiscard]] bool parseGo(std::string_view line, GoParams& params);

// Reads a "go ..." line into the request: its limits from now and the root
// moves it names. Returns an empty string, or why the line is refused.
[[nodiscard]] std::string setupGo(SearchRequest& request, std::string_view line, double now);

// Runs a "go ..." line: search, then the bestmove reply.
[[nodiscard]] LineResult goCommand(SearchRequest& request, std::string_view line);

// The protocol loop: start-up, then one line at a time until quit or end of input.
[[noreturn]] void uciLoop();
