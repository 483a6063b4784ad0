#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "search/level.h"
#include "search/transposition.h"

// The settings a GUI sees in the uci reply and changes with setoption that
// the engine reads later (the others act at once: Threads, Clear Hash; Ponder
// and UCI_AnalyseMode change nothing). Their defaults here are the uci reply's.
struct EngineOptions {
  std::size_t hashMib = TABLE_DEFAULT_MIB;  // the table's size, made when it is first needed
  int moveOverheadMs = 0;
  int lines = 1;               // MultiPV: the best lines a search finds and prints
  bool chess960 = false;       // UCI_Chess960: castles as the king taking its rook
  bool limitStrength = false;  // play at the level UCI_Elo names
  int elo = DEFAULT_LEVEL_ELO;
  bool showWdl = false;  // UCI_ShowWDL: win, draw and loss chances after each score
};

extern EngineOptions Options;
inline constexpr EngineOptions DEFAULT_OPTIONS{};

inline constexpr int MAX_MOVE_OVERHEAD_MS = 5000;

// The option lines of the uci reply, each ended by '\n'.
[[nodiscard]] std::string optionLines();

// Applies a "setoption name N [value V]" line. Returns an empty string, or
// why it changed nothing (an unknown name, a bad value, a table that cannot
// be had at that size).
[[nodiscard]] std::string setOption(std::string_view line);

// Makes the table at the size the options ask for, if it is not made yet:
// GUIs send their options first, so the table's memory is taken at the first
// isready, go or ucinewgame, never at start-up. A size that cannot be had
// gives the default one and the returned reason; when neither can be had the
// table stays unmade.
[[nodiscard]] std::string makeTableIfNeeded();
