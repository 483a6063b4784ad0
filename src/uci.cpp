/*
 * Runs the engine's protocol: sets up the board, the table and the input thread, then handles
 * lines until one asks to exit or the input ends. One request lives for the whole run, so the
 * position set by one line is there for a later go.
 */
#include "uci.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "fen.h"
#include "go.h"
#include "input.h"
#include "options.h"
#include "position.h"
#include "search.h"
#include "transposition.h"

namespace {

// Ends with status 1 in every case, quit and end of input included.
[[noreturn]] void exitProcess() {
  std::fflush(stdout);
  std::exit(1);
}

}  // namespace

LineResult handleLine(SearchRequest& request, std::string_view rawLine) {
  // Tokens may be separated by any run of blanks and tabs, and lines may
  // carry them at either end; the commands below see the clean form.
  const std::string line = normalizeWhitespace(rawLine);
  // Commands that take no arguments ignore any that follow.
  const std::string_view command = std::string_view(line).substr(0, line.find(' '));
  if (command == "uci") {
    std::printf("id name Varnock\nid author Brisendal\n");
    printOptions();
    std::printf("uciok\n");
    // A piped standard output is usually block-buffered, so without the flush the reply could wait
    // unseen.
    std::fflush(stdout);
  } else if (line.starts_with("debug")) {
  } else if (command == "isready") {
    std::printf("readyok\n");
    std::fflush(stdout);
  } else if (command == "setoption") {
    // A rejected option is only reported and the loop goes on, whereas a rejected position ends
    // the program.
    if (const std::string problem = setOption(line); !problem.empty())
      std::fprintf(stderr, "%s\n", problem.c_str());
  } else if (command == "register") {
  } else if (command == "ucinewgame") {
    clearTranspositionTable(Table);
  } else if (line.starts_with("position")) {
    if (const std::string problem = setupPosition(request.board, line, Options.chess960); !problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return LineResult::Exit;
    }
  } else if (line.starts_with("go")) {
    return goCommand(request, line);
  } else if (command == "stop") {
  } else if (command == "ponderhit") {
  } else if (command == "quit") {
    // The table has no buckets after this; Exit keeps the loop from handling another line.
    destroyTranspositionTable(Table);
    return LineResult::Exit;
  }
  return LineResult::Continue;
}

void uciLoop() {
  static SearchRequest request;
  initializeBoard(request.board, START_FEN);
  if (!initializeTranspositionTable(Table, TABLE_KEY_SIZE)) {
    std::fputs("cannot allocate the transposition table\n", stderr);
    exitProcess();
  }
  startInputThread();
  std::string line;
  while (takeInputLine(line)) {
    if (handleLine(request, line) == LineResult::Exit) exitProcess();
  }
  exitProcess();
}
