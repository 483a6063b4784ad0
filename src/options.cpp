/*
 * Lists the engine's UCI options and applies setoption lines to them. setOption cuts a line into
 * name and value, matches the name without regard to case and checks the value before it changes
 * anything. Ponder, Move Overhead and UCI_Chess960 are stored in Options, while the others act at
 * once on the table or the search. The printed limits and the checks share their constants, so a
 * GUI is offered the range that is accepted.
 */
#include "options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <string>

#include "search.h"
#include "transposition.h"

EngineOptions Options;

namespace {

[[nodiscard]] std::string lowered(std::string_view text) {
  std::string low(text);
  // The lambda takes unsigned char because tolower is undefined for negative values, which a plain
  // char above 127 can be.
  std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return std::tolower(c); });
  return low;
}

// A whole decimal number within [min, max], or false.
[[nodiscard]] bool readSpin(std::string_view text, long long min, long long max, long long& value) {
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that is no digit, so "64MB" leaves rest short of end
  // and is refused. Empty text and numbers too big for long long set error.
  return error == std::errc{} && rest == end && value >= min && value <= max;
}

}  // namespace

void printOptions() {
  std::printf("option name Hash type spin default %zu min %zu max %zu\n", TABLE_DEFAULT_MIB, TABLE_MIN_MIB,
              TABLE_MAX_MIB);
  std::printf("option name Threads type spin default 1 min 1 max %d\n", MAX_SEARCH_THREADS);
  std::printf("option name Clear Hash type button\n");
  // Ponder tells GUIs that they may send go ponder; the engine needs no setting for it.
  std::printf("option name Ponder type check default false\n");
  std::printf("option name Move Overhead type spin default 0 min 0 max %d\n", MAX_MOVE_OVERHEAD_MS);
  std::printf("option name UCI_Chess960 type check default false\n");
}

std::string setOption(std::string_view line) {
  // setoption name <name, which may hold blanks> [value <value>]
  const std::size_t nameAt = line.find(" name ");
  if (nameAt == std::string_view::npos) return "setoption: no name";
  std::string_view name = line.substr(nameAt + 6);
  std::string_view value;
  bool hasValue = false;
  // The word must end the line or be followed by a blank, so a name containing " valued" is not
  // split there. In "Hash value 64" valueAt is 4, the blank is at 10 and the value starts at 11.
  if (const std::size_t valueAt = name.find(" value");
      valueAt != std::string_view::npos && (valueAt + 6 == name.size() || name[valueAt + 6] == ' ')) {
    hasValue = true;
    // A line that ends in " value" has nothing at valueAt + 7, and substr would throw for a start
    // past the end.
    value = valueAt + 7 <= name.size() ? name.substr(valueAt + 7) : std::string_view{};
    name = name.substr(0, valueAt);
  }
  const std::string key = lowered(name);
  const std::string shown(name);
  long long number = 0;
  if (key == "hash") {
    if (!readSpin(value, static_cast<long long>(TABLE_MIN_MIB), static_cast<long long>(TABLE_MAX_MIB),
                  number))
      return "setoption: Hash takes a whole number of MiB from " + std::to_string(TABLE_MIN_MIB) + " to " +
             std::to_string(TABLE_MAX_MIB) + ", not '" + std::string(value) + "'";
    // A failed resize is reported with the size the table has now, not the one asked for.
    if (!resizeTranspositionTable(Table, static_cast<std::size_t>(number)))
      return "setoption: cannot allocate a " + std::to_string(number) + " MiB table; it keeps " +
             std::to_string(transpositionTableMib(Table)) + " MiB";
  } else if (key == "threads") {
    if (!readSpin(value, 1, MAX_SEARCH_THREADS, number))
      return "setoption: Threads takes a whole number from 1 to " + std::to_string(MAX_SEARCH_THREADS) +
             ", not '" + std::string(value) + "'";
    (void)setSearchThreadCount(static_cast<int>(number));
  } else if (key == "clear hash") {
    if (hasValue) return "setoption: Clear Hash is a button and takes no value";
    clearSearchMemory();
  } else if (key == "ponder") {
    // A missing value leaves flag empty, so it is refused like any other wrong word.
    const std::string flag = lowered(value);
    if (flag != "true" && flag != "false")
      return "setoption: Ponder is true or false, not '" + std::string(value) + "'";
    Options.ponder = flag == "true";
  } else if (key == "move overhead") {
    if (!readSpin(value, 0, MAX_MOVE_OVERHEAD_MS, number))
      return "setoption: Move Overhead takes a whole number of ms from 0 to " +
             std::to_string(MAX_MOVE_OVERHEAD_MS) + ", not '" + std::string(value) + "'";
    Options.moveOverheadMs = static_cast<int>(number);
  } else if (key == "uci_chess960") {
    const std::string flag = lowered(value);
    if (flag != "true" && flag != "false")
      return "setoption: UCI_Chess960 is true or false, not '" + std::string(value) + "'";
    Options.chess960 = flag == "true";
  } else {
    return "setoption: no option named '" + shown + "'";
  }
  return {};
}
