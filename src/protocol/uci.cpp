#include "protocol/uci.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/input.h"
#include "platform/output.h"
#include "protocol/go.h"
#include "protocol/options.h"
#include "rules/fen.h"
#include "rules/position.h"
#include "search/level.h"
#include "search/threads.h"
#include "search/transposition.h"

namespace {

[[noreturn]] void exitProcess() {
  std::fflush(stdout);
  // No search runs here, so the helpers can be ended.
  (void)setSearchThreadCount(1);
  std::exit(1);
}

// The table is made on its first need; without one the engine cannot go on,
// as a table that cannot be had at start-up once meant.
[[nodiscard]] bool tableReady() {
  const std::string problem = makeTableIfNeeded();
  if (!problem.empty()) writeDiagnostic(problem);
  if (Table.buckets != nullptr) return true;
  writeDiagnostic("cannot allocate the transposition table");
  return false;
}

// The FEN of the last position line, whose castling notes were said: GUIs
// repeat their starting FEN, with a longer move list, before every search,
// and hear them once a game.
std::string NotedFen;

void noteCastling(std::string_view fen) {
  if (fen == NotedFen) return;
  NotedFen = fen;
  for (const std::string& note : castlingNotes(fen)) writeLines("info string " + note + "\n");
}

}  // namespace

LineResult handleLine(SearchRequest& request, std::string_view rawLine) {
  // Tokens may be separated by any run of blanks and tabs, and lines may
  // carry them at either end; the commands below see the clean form.
  const std::string line = normalizeWhitespace(rawLine);
  // Commands that take no arguments ignore any that follow.
  const std::string_view command = std::string_view(line).substr(0, line.find(' '));
  if (command == "uci") {
    writeLines("id name Varnock\nid author Brisendal\n" + optionLines() + "uciok\n");
  } else if (line.starts_with("debug")) {
  } else if (command == "isready") {
    if (!tableReady()) return LineResult::Exit;
    writeLines("readyok\n");
  } else if (command == "setoption") {
    if (const std::string problem = setOption(line); !problem.empty()) writeDiagnostic(problem);
  } else if (command == "register") {
  } else if (command == "ucinewgame") {
    if (!tableReady()) return LineResult::Exit;
    clearTranspositionTable(Table);
    startLevelGame();
    NotedFen.clear();
  } else if (line.starts_with("position")) {
    if (const std::string problem = setupPosition(request.board, line, Options.chess960); !problem.empty()) {
      writeDiagnostic(problem);
      return LineResult::Exit;
    }
    noteCastling(positionFen(line));
  } else if (line.starts_with("go")) {
    if (!tableReady()) return LineResult::Exit;
    return goCommand(request, line);
  } else if (command == "stop") {
  } else if (command == "ponderhit") {
  } else if (command == "quit") {
    destroyTranspositionTable(Table);
    return LineResult::Exit;
  }
  return LineResult::Continue;
}

void runProtocol(SearchRequest& request) {
  std::string line;
  while (takeInputLine(line)) {
    if (handleLine(request, line) == LineResult::Exit) return;
  }
}

void uciLoop() {
  static SearchRequest request;
  initializeBoard(request.board, START_FEN);
  startInputThread();
  runProtocol(request);
  exitProcess();
}
