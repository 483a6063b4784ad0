// The WebAssembly build's protocol entry. A browser worker cannot block on a
// read, so instead of the loop reading standard input the worker hands over
// one line at a time. Replies still go through standard output: the runtime
// passes every finished line to the page as soon as it is flushed, so info
// lines arrive while a search runs inside varnock_line, and the page stops a
// search through a flag in shared memory (pageAskedToStop).

#include <emscripten/emscripten.h>

#include <cstdio>

#include "protocol/uci.h"
#include "rules/fen.h"
#include "search/timecontrol.h"
#include "search/transposition.h"

// The page's stop flag: the worker's pageStopRequested (web/src/worker.js)
// reads it from memory shared with the page. Without one (under Node, or a
// page that cannot share memory) no search is stopped this way.
EM_JS(int, readPageStopFlag, (), { return Module["pageStopRequested"] ? Module["pageStopRequested"]() : 0; });

bool pageAskedToStop() { return readPageStopFlag() != 0; }

namespace {

SearchRequest Request;

enum class EngineState { Fresh, Ready, Ended };
EngineState State = EngineState::Fresh;

}  // namespace

extern "C" {

// Sets the engine up as the protocol loop's start does. Returns 1 when it is
// ready for lines, 0 when it cannot be (the reason is on standard error).
EMSCRIPTEN_KEEPALIVE int varnock_start() {
  if (State == EngineState::Ready) return 1;
  if (State == EngineState::Ended) {
    std::fputs("the engine has ended; start a new one\n", stderr);
    return 0;
  }
  initializeBoard(Request.board, START_FEN);
  if (!initializeTranspositionTable(Table, TABLE_KEY_SIZE)) {
    std::fputs("cannot allocate the transposition table\n", stderr);
    State = EngineState::Ended;
    return 0;
  }
  State = EngineState::Ready;
  return 1;
}

// Handles one protocol line (line end optional). Returns 1 while the engine
// goes on, 0 where the protocol loop would have ended the process: after quit
// or a refused line, whose reason is on standard error. An ended engine takes
// no more lines.
EMSCRIPTEN_KEEPALIVE int varnock_line(const char* line) {
  if (State == EngineState::Fresh && varnock_start() == 0) return 0;
  if (State == EngineState::Ended) {
    std::fputs("the engine has ended; start a new one\n", stderr);
    return 0;
  }
  std::string_view text(line);
  if (const std::size_t end = text.find_first_of("\r\n"); end != std::string_view::npos)
    text = text.substr(0, end);
  const LineResult result = handleLine(Request, text);
  std::fflush(stdout);
  if (result == LineResult::Exit) {
    State = EngineState::Ended;
    std::fflush(stderr);
    return 0;
  }
  return 1;
}

}  // extern "C"
