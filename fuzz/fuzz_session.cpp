// libFuzzer target over a whole protocol session as the engine runs it: the
// input goes through a pipe to the real line reader on its own thread, and the
// protocol loop takes the lines from its queue, so searches hear stop,
// isready, ponderhit, quit and the end of input while they run or wait.
//
// Each input starts a fresh session: one search thread, no table (made at
// the first isready, go or ucinewgame), the start position. Its lines (at
// most 64) are written as they are, but for three kinds that could make one
// input take seconds or gigabytes:
// - a go line (at most four; later ones are left out) gets a depth of at most
//   three plies, one when it is infinite or ponders, and its clock, increments
//   and movetime cut to a few milliseconds, added after its own words (the
//   later word wins), so its limits are still read; an infinite or pondering
//   search reaches its one ply at once and waits for stop, ponderhit, quit or
//   the end of input;
// - setoption of Threads takes its number into 1..4, of Hash into 1..16 MiB
//   (the default table would be 128 MiB: here it is 1 MiB), and a Debug Log
//   File names /dev/null, so that the log is written beside the searches and
//   the reader without files appearing wherever the input says.
// The lines up to each go are written at once. After the first and third go
// the rest follows later: 5 ms after an infinite or pondering one, so that it
// reaches the waiting search, 1 ms after another, so that it arrives during
// the search. After the second and fourth it follows at once, so that it is
// waiting when the search starts.
// The session ends where the engine would exit (quit, a line it refuses, the
// end of input); the target then waits for the reader and takes the search
// threads back to one.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "src/platform/input.h"
#include "src/protocol/go.h"
#include "src/protocol/options.h"
#include "src/protocol/uci.h"
#include "src/rules/board.h"
#include "src/rules/fen.h"
#include "src/search/rootsearch.h"
#include "src/search/threads.h"
#include "src/search/transposition.h"

namespace {

constexpr int MAX_LINES = 64;
constexpr int MAX_SEARCHES = 4;
constexpr int MAX_SEARCH_DEPTH = 3;
constexpr int MAX_WAITING_DEPTH = 1;  // infinite and ponder
constexpr int MAX_CLOCK_MS = 10;      // the hard end stays within half of it
constexpr int MAX_MOVETIME_MS = 5;
constexpr int MAX_INCREMENT_MS = 5;
constexpr long long MAX_THREADS = 4;
constexpr long long MAX_HASH_MIB = 16;
constexpr std::size_t SESSION_HASH_MIB = 1;
// Longer than the set-up and one ply of a first search take here.
constexpr auto PAUSE_DURING_SEARCH = std::chrono::milliseconds(1);
constexpr auto PAUSE_FOR_WAIT = std::chrono::milliseconds(5);

SearchRequest Request;

std::string lowered(std::string_view text) {
  std::string low(text);
  for (char& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return low;
}

// A go line the engine accepts with its depth and times cut down by words
// appended; a line it refuses stays as it is. waits: the search will wait
// for stop or ponderhit.
std::string boundedGo(std::string_view line, bool& waits) {
  GoParams params;
  std::string bounded(line);
  waits = false;
  if (!parseGo(line, params)) return bounded;
  waits = params.infinite || params.ponder;
  const auto cap = [&](const char* word, double value, int most) {
    if (value > most) bounded += std::string(" ") + word + " " + std::to_string(most);
  };
  const int depth = waits ? MAX_WAITING_DEPTH : MAX_SEARCH_DEPTH;
  cap("depth", params.depth == -1 ? depth + 1 : params.depth, depth);
  cap("wtime", params.wtime, MAX_CLOCK_MS);
  cap("btime", params.btime, MAX_CLOCK_MS);
  cap("winc", params.winc, MAX_INCREMENT_MS);
  cap("binc", params.binc, MAX_INCREMENT_MS);
  cap("movetime", params.movetime, MAX_MOVETIME_MS);
  return bounded;
}

// A Threads or Hash setoption line with its number taken into the fuzz's
// range; other lines, and values that are no number, stay as they are.
std::string boundedOption(std::string_view raw, std::string_view clean) {
  const std::string low = lowered(clean);
  const bool threads = low.find("threads") != std::string::npos;
  const bool log = low.find("debug log file") != std::string::npos;
  if (!threads && !log && low.find("hash") == std::string::npos) return std::string(raw);
  // The name and value are found as the engine finds them.
  const std::size_t nameAt = clean.find(" name ");
  if (nameAt == std::string_view::npos) return std::string(raw);
  const std::size_t valueAt = clean.find(" value", nameAt + 6);
  if (valueAt == std::string_view::npos || valueAt + 7 > clean.size() || clean[valueAt + 6] != ' ')
    return std::string(raw);
  const std::string_view text = clean.substr(valueAt + 7);
  if (log) return std::string(clean.substr(0, valueAt + 7)) + "/dev/null";
  long long number = 0;
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc{} || rest != text.data() + text.size()) return std::string(raw);
  number = std::clamp(number, 1LL, threads ? MAX_THREADS : MAX_HASH_MIB);
  return std::string(clean.substr(0, valueAt + 7)) + std::to_string(number);
}

// What the writer sends at once, after a pause.
struct Chunk {
  std::chrono::milliseconds pause{0};
  std::string text;
};

// The input as the chunks the writer sends, each but the last ending with a go line.
std::vector<Chunk> sessionChunks(std::string_view input) {
  std::vector<Chunk> chunks(1);
  int searches = 0;
  for (int lines = 0; lines < MAX_LINES && !input.empty(); lines++) {
    std::string_view line = input;
    std::string_view ending;
    if (const std::size_t end = input.find('\n'); end != std::string_view::npos) {
      line = input.substr(0, end);
      ending = "\n";
      input.remove_prefix(end + 1);
    } else {
      input = {};
    }
    // The reader drops everything from a line's first carriage return: the
    // limits go before it.
    const std::size_t cr = std::min(line.find('\r'), line.size());
    const std::string_view words = line.substr(0, cr);
    const std::string clean = normalizeWhitespace(words);
    std::string& chunk = chunks.back().text;
    if (clean.starts_with("go")) {
      if (++searches > MAX_SEARCHES) continue;
      bool waits = false;
      chunk += boundedGo(words, waits);
      chunk += line.substr(cr);
      chunk += ending;
      chunks.emplace_back();
      if (searches % 2 == 1) chunks.back().pause = waits ? PAUSE_FOR_WAIT : PAUSE_DURING_SEARCH;
    } else if (clean.starts_with("setoption")) {
      chunk += boundedOption(words, clean);
      chunk += line.substr(cr);
      chunk += ending;
    } else {
      chunk += line;
      chunk += ending;
    }
  }
  return chunks;
}

void writeAll(int descriptor, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(descriptor, text.data(), text.size());
    if (n <= 0) std::abort();
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void writeSession(int descriptor, const std::vector<Chunk>& chunks) {
  for (const Chunk& chunk : chunks) {
    std::this_thread::sleep_for(chunk.pause);
    writeAll(descriptor, chunk.text);
  }
  close(descriptor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Chunk> chunks =
      sessionChunks(std::string_view(reinterpret_cast<const char*>(data), size));

  destroyTranspositionTable(Table);
  clearSearchMemory();
  Options = EngineOptions{};
  Options.hashMib = SESSION_HASH_MIB;
  initializeBoard(Request.board, START_FEN);

  int ends[2];
  if (pipe(ends) != 0) std::abort();
  startInputSession(ends[0]);
  std::thread writer(writeSession, ends[1], std::cref(chunks));
  runProtocol(Request);
  writer.join();
  endInputSession();
  close(ends[0]);
  std::fflush(stdout);
  if (!setSearchThreadCount(1)) std::abort();
  return 0;
}
