#include "uci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "move.h"
#include "movegen.h"
#include "search.h"
#include "transposition.h"

namespace {

// The search may add this many entries to the key history on top of those of
// the position's move list.
constexpr int SEARCH_HISTORY_ROOM = 256;

[[noreturn]] void exitProcess() {
  std::fflush(stdout);
  std::exit(1);
}

// Reads one line whole, whatever its length; cuts it at its first carriage
// return. Ends the process at end of input.
void getInput(std::string& line) {
  line.clear();
  int c;
  while ((c = std::getchar()) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  if (c == EOF && line.empty()) exitProcess();
  if (const std::size_t cr = line.find('\r'); cr != std::string::npos) line.resize(cr);
}

// Long games keep only their latest positions, so the search always has room
// for its own line; repetitions that far back no longer matter.
void trimHistory(Board& board) {
  constexpr int limit = KEY_HISTORY_SIZE - SEARCH_HISTORY_ROOM;
  if (board.historyLength <= limit) return;
  const int keep = limit / 2;
  const int drop = board.historyLength - keep;
  std::memmove(board.keyHistory.data(), board.keyHistory.data() + drop, keep * sizeof(board.keyHistory[0]));
  board.historyLength = keep;
}

std::string playMoveList(Board& board, std::string_view line) {
  const std::size_t movesAt = line.find("moves");
  if (movesAt == std::string_view::npos) return {};
  std::size_t pos = movesAt + 6;
  while (pos < line.size()) {
    std::size_t length = 4;
    if (pos + 4 < line.size() && line[pos + 4] != ' ') length = 5;
    const std::string_view token = line.substr(pos, length);
    pos += length;

    Move moves[MAX_MOVES];
    int count = 0;
    genAllMoves(board, moves, count);
    int match = -1;
    for (int i = count - 1; i >= 0; i--) {
      char text[6];
      moveToString(text, moves[i]);
      if (token == text) {
        match = i;
        break;
      }
    }
    if (match < 0) return "no legal move '" + std::string(token) + "' in this position";
    UndoRecord undo;
    applyMove(board, moves[match], undo);
    if (!isNotInCheck(board, !board.sideToMove))
      return "illegal move '" + std::string(token) + "': it leaves the king in check";
    trimHistory(board);
    while (pos < line.size() && line[pos] == ' ') pos++;
  }
  return {};
}

}  // namespace

void moveToString(char* out, Move move) {
  out[0] = static_cast<char>('a' + (move & 7));
  out[1] = static_cast<char>('1' + ((move >> 3) & 7));
  out[2] = static_cast<char>('a' + ((move >> 6) & 7));
  out[3] = static_cast<char>('1' + ((move >> 9) & 7));
  if (moveKind(move) == MOVE_PROMOTION) {
    out[4] = promoteDict[(move >> 14) & 3];
    out[5] = '\0';
  } else {
    out[4] = '\0';
  }
}

void printMove(Move move) {
  std::printf("%c%c%c%c", 'a' + (move & 7), '1' + ((move >> 3) & 7), 'a' + ((move >> 6) & 7),
              '1' + ((move >> 9) & 7));
}

int stringEquals(std::string_view a, std::string_view b) { return a == b; }

int stringStartsWith(std::string_view str, std::string_view pattern) { return str.starts_with(pattern); }

int stringContains(std::string_view str, std::string_view pattern) {
  return str.find(pattern) != std::string_view::npos;
}

std::string setupPosition(Board& board, std::string_view line) {
  if (const std::size_t fenAt = line.find("fen"); fenAt != std::string_view::npos) {
    if (fenAt + 4 >= line.size()) return "no FEN after 'fen'";
    initalizeBoard(board, line.substr(fenAt + 4));
  } else if (stringContains(line, "startpos")) {
    initalizeBoard(board, START_FEN);
  } else {
    return "position needs 'startpos' or 'fen'";
  }
  if (const char* problem = positionProblem(board)) return std::string("unusable position: ") + problem;
  return playMoveList(board, line);
}

LineResult handleLine(SearchRequest& request, std::string_view line) {
  if (stringEquals(line, "uci")) {
    std::printf("id name Varnock\nid author Brisendal\nuciok\n");
    std::fflush(stdout);
  } else if (stringStartsWith(line, "debug")) {
  } else if (stringEquals(line, "isready")) {
    std::printf("readyok\n");
    std::fflush(stdout);
  } else if (stringStartsWith(line, "setoption")) {
  } else if (stringEquals(line, "register")) {
  } else if (stringEquals(line, "ucinewgame")) {
    clearTranspositionTable(Table);
  } else if (stringStartsWith(line, "position")) {
    if (const std::string problem = setupPosition(request.board, line); !problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return LineResult::Exit;
    }
  } else if (stringStartsWith(line, "go")) {
    return goCommand(request, line);
  } else if (stringEquals(line, "stop")) {
  } else if (stringEquals(line, "ponderhit")) {
  } else if (stringEquals(line, "quit")) {
    destroyTranspositionTable(Table);
    return LineResult::Exit;
  }
  return LineResult::Continue;
}

void uciLoop() {
  static SearchRequest request;
  initalizeBoard(request.board, START_FEN);
  if (!initalizeTranspositionTable(Table, TABLE_KEY_SIZE)) {
    std::fputs("cannot allocate the transposition table\n", stderr);
    exitProcess();
  }
  std::string line;
  for (;;) {
    getInput(line);
    if (handleLine(request, line) == LineResult::Exit) exitProcess();
  }
}

// ---- go command ------------------------------------------------------------

bool parseGo(std::string_view, GoParams&) { return true; }
void setSearchLimits(SearchRequest&, const GoParams&, double) {}
LineResult goCommand(SearchRequest&, std::string_view) { return LineResult::Continue; }
