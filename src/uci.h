#pragma once

#include <string_view>

#include "go.h"

// Handles one protocol line (without its line end); blanks and tabs may
// separate its tokens in any number. Replies go to standard output; on Exit,
// the reason for a bad line has been written to standard error.
[[nodiscard]] LineResult handleLine(SearchRequest& request, std::string_view line);

// The protocol loop: start-up, then one line at a time until quit or end of input.
[[noreturn]] void uciLoop();
