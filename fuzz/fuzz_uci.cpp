// libFuzzer target over the protocol line handler and position setup.
//
// Each input is a short protocol session: its lines (split on '\n', cut at the
// first '\r' as the loop's reader does) go to handleLine on one SearchRequest,
// and each line is also tried as a FEN on a scratch board. A line that would
// end the process ends the session instead. Every "go" line is parsed and
// searched as the engine would, but bounded: at most three plies and a few
// milliseconds, and at most two searches per input. So an input's time goes to
// the protocol and the position reader, and a libFuzzer timeout means a real
// hang. The transposition table keeps the engine's full size (every search
// re-establishes it), so clearing it would take most of the time: it is not
// cleared between inputs, and "ucinewgame", which does nothing else, is skipped,
// as are the Hash, Clear Hash, Threads and Debug Log File options (a log
// would be a file wherever the input says; fuzz_session.cpp tries them, with
// the input thread and the log in /dev/null). The small set of endgame tables of the tests is
// loaded, so that positions of up to four pieces are probed; an input that sets
// a Syzygy option has them set again for the next.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/platform/clock.h"
#include "src/platform/input.h"
#include "src/protocol/go.h"
#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/rules/notation.h"
#include "src/rules/perft.h"
#include "src/rules/position.h"
#include "src/search/rootsearch.h"
#include "src/search/tablebase.h"
#include "src/search/transposition.h"

namespace {

constexpr int MAX_LINES = 64;
constexpr int MAX_SEARCHES = 2;
constexpr int MAX_SEARCH_DEPTH = 3;
constexpr double MAX_SEARCH_MS = 5;

SearchRequest Request;
Board Scratch;
bool TablesChanged = true;

void ensureTable() {
  if (Table.buckets == nullptr && !initializeTranspositionTable(Table, TABLE_KEY_SIZE)) std::abort();
}

std::string lowered(std::string_view text) {
  std::string low(text);
  for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return low;
}

// The raw reader must cope with any text; a position the checked setup
// accepts must be playable.
void tryAsFen(std::string_view text) {
  initializeBoard(Scratch, text);
  if (setupFromFen(Scratch, text) == nullptr) (void)perft(Scratch, 1);
}

// The go command with its limits cut down; false when the line would end the
// engine. Over the search budget, only the parsing runs.
bool boundedGo(std::string_view line, int& searches) {
  if (searches >= MAX_SEARCHES) {
    GoParams params;
    return parseGo(line, params);
  }
  searches++;
  const double now = getRealTime();
  if (!setupGo(Request, line, now).empty()) return false;
  // Nothing here would ever say stop or ponderhit.
  Request.pondering = false;
  Request.infinite = false;
  Request.depthLimit =
      Request.depthLimited ? std::min(Request.depthLimit, MAX_SEARCH_DEPTH) : MAX_SEARCH_DEPTH;
  Request.depthLimited = 1;
  if (!Request.timed) {
    Request.hardEndTime = now + MAX_SEARCH_MS;
    Request.softEndTime = now + MAX_SEARCH_MS;
  }
  Request.timed = 1;
  Request.hardEndTime = std::min(Request.hardEndTime, now + MAX_SEARCH_MS);
  Request.softEndTime = std::min(Request.softEndTime, now + MAX_SEARCH_MS);
  const Move move = getBestMove(Request);
  char text[6] = "0000";
  if (move != 0) moveToString(text, move, Request.board);
  std::printf("bestmove %s\n", text);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  initializeBoard(Request.board, START_FEN);
  ensureTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  ensureTable();
  initializeBoard(Request.board, START_FEN);
  if (TablesChanged) {
    loadTablebases(VARNOCK_FUZZ_TABLES);
    Tablebases.probeDepth = 1;
    Tablebases.probeLimit = TABLEBASE_MAX_PIECES;
    Tablebases.useRule50 = true;
    TablesChanged = false;
  }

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
    const std::string clean = normalizeWhitespace(line);
    if (clean.starts_with("go")) {
      if (!boundedGo(clean, searches)) break;
      continue;
    }
    if (clean == "ucinewgame") continue;
    // A table of the size the input asks for could take gigabytes, as could
    // hundreds of threads, and Clear Hash is ucinewgame's work again; the
    // other options are tried.
    if (clean.starts_with("setoption") && (lowered(clean).find("hash") != std::string::npos ||
                                           lowered(clean).find("threads") != std::string::npos ||
                                           lowered(clean).find("debug log file") != std::string::npos))
      continue;
    if (lowered(clean).starts_with("setoption name syzygy")) TablesChanged = true;
    if (handleLine(Request, line) == LineResult::Exit) break;
  }
  return 0;
}
