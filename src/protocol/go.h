#pragma once

#include <string>
#include <string_view>

#include "search/searchstate.h"

// What the protocol loop does after a line: go on, or end the process.
enum class LineResult { Continue, Exit };

// Reads the limits of a "go ..." line; false when a limit has no value.
[[nodiscard]] bool parseGo(std::string_view line, GoParams& params);

// Reads a "go ..." line into the request: its limits from now and the root
// moves it names. Returns an empty string, or why the line is refused.
[[nodiscard]] std::string setupGo(SearchRequest& request, std::string_view line, double now);

// Runs a "go ..." line: search, then the bestmove reply.
[[nodiscard]] LineResult goCommand(SearchRequest& request, std::string_view line);
