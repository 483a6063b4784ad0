#pragma once

#include <string_view>

#include "protocol/go.h"

// Handles one protocol line (without its line end); blanks and tabs may
// separate its tokens in any number. Replies go to standard output; on Exit,
// the reason for a bad line has been written to standard error.
[[nodiscard]] LineResult handleLine(SearchRequest& request, std::string_view line);

// One line at a time from the input thread, until quit, a line that ends the
// engine, or the end of input. It returns, so that a program can run many
// sessions (the fuzz target); uciLoop then ends the process.
void runProtocol(SearchRequest& request);

// The protocol loop: start-up, then runProtocol, then the end of the process.
[[noreturn]] void uciLoop();
