#include "protocol/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>

#include "platform/output.h"
#include "search/level.h"
#include "search/rootsearch.h"
#include "search/tablebase.h"
#include "search/threads.h"
#include "search/transposition.h"

EngineOptions Options;

namespace {

enum class OptionType { Spin, Check, Button, String };

// A spin's number, a check's 0 or 1, a string's text; nothing for a button.
struct OptionValue {
  long long number = 0;
  std::string_view text;
};

// One option: how the uci reply shows it, what setoption accepts, and what
// it sets. apply returns an empty string or why nothing changed.
struct OptionSpec {
  std::string_view name;
  OptionType type;
  long long defaultValue = 0;  // a spin's number or a check's 0 or 1
  long long min = 0;
  long long max = 0;
  std::string_view unit;  // of a spin's number, for the reason a value is refused
  std::string (*apply)(const OptionValue& value) = nullptr;
};

[[nodiscard]] std::string applyHash(const OptionValue& value) {
  const auto mib = static_cast<std::size_t>(value.number);
  // A table made already changes now, so a size that cannot be had is said at once.
  if (Table.buckets != nullptr && !resizeTranspositionTable(Table, mib))
    return "setoption: cannot allocate a " + std::to_string(mib) + " MiB table; it keeps " +
           std::to_string(transpositionTableMib(Table)) + " MiB";
  Options.hashMib = mib;
  return {};
}

[[nodiscard]] std::string applyThreads(const OptionValue& value) {
  if (!setSearchThreadCount(static_cast<int>(value.number)))
    return "setoption: cannot start " + std::to_string(value.number) + " search threads; it has " +
           std::to_string(searchThreadCount());
  return {};
}

[[nodiscard]] std::string applyClearHash(const OptionValue&) {
  clearSearchMemory();
  return {};
}

[[nodiscard]] std::string applyMoveOverhead(const OptionValue& value) {
  Options.moveOverheadMs = static_cast<int>(value.number);
  return {};
}

[[nodiscard]] std::string applyMultiPv(const OptionValue& value) {
  Options.lines = static_cast<int>(value.number);
  return {};
}

[[nodiscard]] std::string applyLimitStrength(const OptionValue& value) {
  Options.limitStrength = value.number != 0;
  return {};
}

[[nodiscard]] std::string applyElo(const OptionValue& value) {
  Options.elo = static_cast<int>(value.number);
  return {};
}

[[nodiscard]] std::string applyShowWdl(const OptionValue& value) {
  Options.showWdl = value.number != 0;
  return {};
}

[[nodiscard]] std::string applyChess960(const OptionValue& value) {
  Options.chess960 = value.number != 0;
  return {};
}

// Nothing to change: pondering needs no setting (a go ponder says it), and
// analysis and play search alike.
[[nodiscard]] std::string applyNothing(const OptionValue&) { return {}; }

#if !defined(__EMSCRIPTEN__)
[[nodiscard]] std::string applyDebugLogFile(const OptionValue& value) {
  // Said where the GUI looks, since the log that would have said it is not there.
  if (const std::string problem = setDebugLog(value.text); !problem.empty())
    writeLines("info string Debug Log File: " + problem + "; no log is kept\n");
  return {};
}

[[nodiscard]] std::string applySyzygyPath(const OptionValue& value) {
  loadTablebases(value.text);
  for (const std::string& refusal : Tablebases.refused)
    writeLines("info string Syzygy: refused " + refusal + "\n");
  char text[96];
  std::snprintf(text, sizeof(text), "info string Syzygy: %d tables (%d with DTZ), largest %d pieces\n",
                Tablebases.tables, Tablebases.withDtz, Tablebases.largest);
  writeLines(text);
  return {};
}

[[nodiscard]] std::string applySyzygyProbeDepth(const OptionValue& value) {
  Tablebases.probeDepth = static_cast<int>(value.number);
  return {};
}

[[nodiscard]] std::string applySyzygy50MoveRule(const OptionValue& value) {
  Tablebases.useRule50 = value.number != 0;
  return {};
}

[[nodiscard]] std::string applySyzygyProbeLimit(const OptionValue& value) {
  Tablebases.probeLimit = static_cast<int>(value.number);
  return {};
}
#endif

// Every option, in the order of the uci reply.
constexpr std::array OPTIONS {
  OptionSpec{"Hash", OptionType::Spin, DEFAULT_OPTIONS.hashMib, TABLE_MIN_MIB, TABLE_MAX_MIB,
             "MiB",  applyHash},
      OptionSpec{"Threads", OptionType::Spin, 1, 1, MAX_SEARCH_THREADS, "", applyThreads},
      OptionSpec{"Clear Hash", OptionType::Button, 0, 0, 0, "", applyClearHash},
      // Ponder tells GUIs that they may send go ponder; the engine needs no setting for it.
      OptionSpec{"Ponder", OptionType::Check, 0, 0, 1, "", applyNothing},
      OptionSpec{
          "Move Overhead",  OptionType::Spin, DEFAULT_OPTIONS.moveOverheadMs, 0, MAX_MOVE_OVERHEAD_MS, "ms",
          applyMoveOverhead},
      OptionSpec{"MultiPV",        OptionType::Spin, DEFAULT_OPTIONS.lines, 1,
                 MAX_SEARCH_LINES, "lines",          applyMultiPv},
      OptionSpec{"UCI_Chess960", OptionType::Check, DEFAULT_OPTIONS.chess960, 0, 1, "", applyChess960},
      // The playing strength: off, full; on, the rating UCI_Elo names.
      OptionSpec{"UCI_LimitStrength", OptionType::Check, DEFAULT_OPTIONS.limitStrength, 0, 1, "",
                 applyLimitStrength},
      OptionSpec{"UCI_Elo", OptionType::Spin, DEFAULT_OPTIONS.elo, MIN_LEVEL_ELO, MAX_LEVEL_ELO,
                 "",        applyElo},
      // GUIs set it for their analysis windows.
      OptionSpec{"UCI_AnalyseMode", OptionType::Check, 0, 0, 1, "", applyNothing},
      OptionSpec{"UCI_ShowWDL", OptionType::Check, DEFAULT_OPTIONS.showWdl, 0, 1, "", applyShowWdl},
#if !defined(__EMSCRIPTEN__)
      // Every line in and out, with its time, appended to a file (the web build has no files).
      OptionSpec{"Debug Log File", OptionType::String, 0, 0, 0, "", applyDebugLogFile},
      // The endgame tables, which the web build has not.
      OptionSpec{"SyzygyPath", OptionType::String, 0, 0, 0, "", applySyzygyPath},
      OptionSpec{"SyzygyProbeDepth",
                 OptionType::Spin,
                 TABLEBASE_DEFAULT_PROBE_DEPTH,
                 1,
                 TABLEBASE_MAX_PROBE_DEPTH,
                 "",
                 applySyzygyProbeDepth},
      OptionSpec{"Syzygy50MoveRule",   OptionType::Check, TABLEBASE_DEFAULT_RULE50, 0, 1, "",
                 applySyzygy50MoveRule},
      OptionSpec{
          "SyzygyProbeLimit",   OptionType::Spin, TABLEBASE_DEFAULT_PROBE_LIMIT, 0, TABLEBASE_MAX_PIECES, "",
          applySyzygyProbeLimit},
#endif
};

[[nodiscard]] std::string lowered(std::string_view text) {
  std::string low(text);
  std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
  return low;
}

// A whole decimal number within [min, max], or false.
[[nodiscard]] bool readSpin(std::string_view text, long long min, long long max, long long& value) {
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, value);
  return error == std::errc{} && rest == end && value >= min && value <= max;
}

// The value text read as the option's type, or why it cannot be.
[[nodiscard]] std::string readValue(const OptionSpec& option, bool hasValue, std::string_view text,
                                    OptionValue& value) {
  const std::string name(option.name);
  switch (option.type) {
    case OptionType::Spin:
      if (readSpin(text, option.min, option.max, value.number)) return {};
      return "setoption: " + name + " takes a whole number" +
             (option.unit.empty() ? "" : " of " + std::string(option.unit)) + " from " +
             std::to_string(option.min) + " to " + std::to_string(option.max) + ", not '" +
             std::string(text) + "'";
    case OptionType::Check: {
      const std::string flag = lowered(text);
      value.number = flag == "true";
      if (flag == "true" || flag == "false") return {};
      return "setoption: " + name + " is true or false, not '" + std::string(text) + "'";
    }
    case OptionType::Button:
      return hasValue ? "setoption: " + name + " is a button and takes no value" : std::string{};
    case OptionType::String:
      value.text = text;
      return {};
  }
  return {};
}

}  // namespace

std::string optionLines() {
  std::string lines;
  char line[160];
  for (const OptionSpec& option : OPTIONS) {
    const std::string name(option.name);
    switch (option.type) {
      case OptionType::Spin:
        std::snprintf(line, sizeof(line), "option name %s type spin default %lld min %lld max %lld\n",
                      name.c_str(), option.defaultValue, option.min, option.max);
        break;
      case OptionType::Check:
        std::snprintf(line, sizeof(line), "option name %s type check default %s\n", name.c_str(),
                      option.defaultValue != 0 ? "true" : "false");
        break;
      case OptionType::Button:
        std::snprintf(line, sizeof(line), "option name %s type button\n", name.c_str());
        break;
      case OptionType::String:
        std::snprintf(line, sizeof(line), "option name %s type string default <empty>\n", name.c_str());
        break;
    }
    lines += line;
  }
  return lines;
}

std::string setOption(std::string_view line) {
  // setoption name <name, which may hold blanks> [value <value>]
  const std::size_t nameAt = line.find(" name ");
  if (nameAt == std::string_view::npos) return "setoption: no name";
  std::string_view name = line.substr(nameAt + 6);
  std::string_view text;
  bool hasValue = false;
  if (const std::size_t valueAt = name.find(" value");
      valueAt != std::string_view::npos && (valueAt + 6 == name.size() || name[valueAt + 6] == ' ')) {
    hasValue = true;
    text = valueAt + 7 <= name.size() ? name.substr(valueAt + 7) : std::string_view{};
    name = name.substr(0, valueAt);
  }
  const std::string key = lowered(name);
  const auto option = std::find_if(OPTIONS.begin(), OPTIONS.end(),
                                   [&](const OptionSpec& spec) { return lowered(spec.name) == key; });
  if (option == OPTIONS.end()) return "setoption: no option named '" + std::string(name) + "'";
  OptionValue value;
  if (std::string problem = readValue(*option, hasValue, text, value); !problem.empty()) return problem;
  return option->apply(value);
}

std::string makeTableIfNeeded() {
  if (Table.buckets != nullptr || resizeTranspositionTable(Table, Options.hashMib)) return {};
  if (Options.hashMib == DEFAULT_OPTIONS.hashMib || !resizeTranspositionTable(Table, DEFAULT_OPTIONS.hashMib))
    return {};
  const std::string problem = "cannot allocate a " + std::to_string(Options.hashMib) + " MiB table; it has " +
                              std::to_string(DEFAULT_OPTIONS.hashMib) + " MiB";
  Options.hashMib = DEFAULT_OPTIONS.hashMib;
  return problem;
}
