// libFuzzer target over the protocol line handler and position setup.
//
// Each input is a short protocol session: its lines (split on '\n', cut at the
// first '\r' as the loop's reader does) go to handleLine on one SearchRequest,
// and each line is also tried as a FEN on a scratch board. A line that would
// end the process ends the session instead. Searches are the slow part, so
// only one shallow fixed-depth search runs per input; every other "go" line is
// only parsed. The transposition table keeps the engine's full size (every
// search re-establishes it), so clearing it would take most of the time: it is
// not cleared between inputs, and "ucinewgame", which does nothing else, is
// skipped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "src/board.h"
#include "src/search.h"
#include "src/transposition.h"
#include "src/uci.h"

namespace {

constexpr int MAX_LINES = 64;
constexpr int MAX_SEARCHES = 1;

SearchRequest Request;
Board Scratch;

[[nodiscard]] bool isShallowGo(std::string_view line) { return line == "go depth 1" || line == "go depth 2"; }

void ensureTable() {
  if (Table.buckets == nullptr && !initalizeTranspositionTable(Table, TABLE_KEY_SIZE)) std::abort();
}

// Setup must cope with any text; a position it accepts must be playable.
void tryAsFen(std::string_view text) {
  initalizeBoard(Scratch, text);
  if (positionProblem(Scratch) == nullptr) (void)perft(Scratch, 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initalizeBoard(Request.board, START_FEN);
  ensureTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  ensureTable();
  initalizeBoard(Request.board, START_FEN);

  int searches = 0;
  for (int lines = 0; lines < MAX_LINES && !input.empty(); lines++) {
    std::string_view line = input;
    if (std::size_t end = input.find('\n'); end != std::string_view::npos) {
      line = input.substr(0, end);
      input.remove_prefix(end + 1);
    } else {
      input = {};
    }
    if (std::size_t cr = line.find('\r'); cr != std::string_view::npos) line = line.substr(0, cr);

    tryAsFen(line);
    if (line.starts_with("go")) {
      GoParams params;
      (void)parseGo(line, params);
      if (!isShallowGo(line) || ++searches > MAX_SEARCHES) continue;
    }
    if (line == "ucinewgame") continue;
    if (handleLine(Request, line) == LineResult::Exit) break;
  }
  return 0;
}
