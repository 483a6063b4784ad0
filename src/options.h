#pragma once

#include <string>
#include <string_view>

// The settings a GUI sees in the uci reply and changes with setoption.
struct EngineOptions {
  int moveOverheadMs = 0;
  bool ponder = false;
  bool chess960 = false;  // UCI_Chess960: castles as the king taking its rook
};

extern EngineOptions Options;

inline constexpr int MAX_MOVE_OVERHEAD_MS = 5000;

// The option lines of the uci reply.
void printOptions();

// Applies a "setoption name N [value V]" line. Returns an empty string, or
// why it changed nothing (an unknown name, a bad value, a table that cannot
// be had at that size).
[[nodiscard]] std::string setOption(std::string_view line);
