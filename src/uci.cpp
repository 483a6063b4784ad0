#include "uci.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "move.h"
#include "movegen.h"
#include "search.h"
#include "time.h"
#include "transposition.h"

namespace {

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

std::string normalizeWhitespace(std::string_view line) {
  std::string clean;
  clean.reserve(line.size());
  for (const char c : line) {
    if (c == ' ' || c == '\t') {
      if (!clean.empty() && clean.back() != ' ') clean.push_back(' ');
    } else {
      clean.push_back(c);
    }
  }
  if (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

std::string setupPosition(Board& board, std::string_view rawLine) {
  const std::string line = normalizeWhitespace(rawLine);
  if (const std::size_t fenAt = line.find("fen"); fenAt != std::string_view::npos) {
    if (fenAt + 4 >= line.size()) return "no FEN after 'fen'";
    std::string_view fen = std::string_view(line).substr(fenAt + 4);
    // A FEN without its last fields may run straight into the move list.
    if (const std::size_t movesAt = fen.find("moves"); movesAt != std::string_view::npos)
      fen = fen.substr(0, movesAt);
    if (const char* problem = setupFromFen(board, fen)) return std::string("unusable position: ") + problem;
  } else if (stringContains(line, "startpos")) {
    initalizeBoard(board, START_FEN);
  } else {
    return "position needs 'startpos' or 'fen'";
  }
  return playMoveList(board, line);
}

LineResult handleLine(SearchRequest& request, std::string_view rawLine) {
  // Tokens may be separated by any run of blanks and tabs, and lines may
  // carry them at either end; the commands below see the clean form.
  const std::string line = normalizeWhitespace(rawLine);
  // Commands that take no arguments ignore any that follow.
  const std::string_view command = std::string_view(line).substr(0, line.find(' '));
  if (stringEquals(command, "uci")) {
    std::printf("id name Varnock\nid author Brisendal\nuciok\n");
    std::fflush(stdout);
  } else if (stringStartsWith(line, "debug")) {
  } else if (stringEquals(command, "isready")) {
    std::printf("readyok\n");
    std::fflush(stdout);
  } else if (stringStartsWith(line, "setoption")) {
  } else if (stringEquals(command, "register")) {
  } else if (stringEquals(command, "ucinewgame")) {
    clearTranspositionTable(Table);
  } else if (stringStartsWith(line, "position")) {
    if (const std::string problem = setupPosition(request.board, line); !problem.empty()) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return LineResult::Exit;
    }
  } else if (stringStartsWith(line, "go")) {
    return goCommand(request, line);
  } else if (stringEquals(command, "stop")) {
  } else if (stringEquals(command, "ponderhit")) {
  } else if (stringEquals(command, "quit")) {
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

namespace {

// Like atoi: leading white space, an optional sign, then digits; saturates
// instead of overflowing.
[[nodiscard]] int parseInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
    value = value * 10 + (text[i] - '0');
    if (value > 2147483648LL) value = 2147483648LL;
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Room the clock keeps after the hard end for the reply to reach the
// controller: 25 ms, or half the time left when that is less.
constexpr double CLOCK_SAFETY_MARGIN_MS = 25.0;

}  // namespace

bool parseGo(std::string_view line, GoParams& params) {
  params = GoParams{};
  std::size_t pos = 0;
  // The next token (blanks and tabs separate), or an empty view at the end of the line.
  auto nextToken = [&]() {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) pos++;
    const std::size_t begin = pos;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != '\t') pos++;
    return line.substr(begin, pos - begin);
  };
  (void)nextToken();  // the command word
  for (std::string_view token = nextToken(); !token.empty(); token = nextToken()) {
    double* timeValue = nullptr;
    int* intValue = nullptr;
    if (token == "wtime") {
      timeValue = &params.wtime;
    } else if (token == "btime") {
      timeValue = &params.btime;
    } else if (token == "winc") {
      timeValue = &params.winc;
    } else if (token == "binc") {
      timeValue = &params.binc;
    } else if (token == "movetime") {
      timeValue = &params.movetime;
    } else if (token == "movestogo") {
      intValue = &params.movestogo;
    } else if (token == "depth") {
      intValue = &params.depth;
    } else if (token == "infinite") {
      params.infinite = true;
      continue;
    } else {
      continue;  // searchmoves, ponder, nodes, mate and unknown words
    }
    const std::string_view value = nextToken();
    if (value.empty()) return false;
    if (timeValue != nullptr) {
      *timeValue = parseInteger(value);
    } else if (intValue == &params.depth) {
      // A depth below 1 would never be reached: it searches one ply.
      params.depth = std::max(1, parseInteger(value));
    } else {
      *intValue = parseInteger(value);
    }
  }
  return true;
}

void setSearchLimits(SearchRequest& request, const GoParams& params, double now) {
  const bool black = request.board.sideToMove == BLACK;
  const double time = black ? params.btime : params.wtime;
  const double increment = black ? params.binc : params.winc;

  request.depthLimited = 0;
  request.timed = 0;
  request.depthLimit = 0;
  request.startTime = now;

  if (params.infinite) return;
  if (params.depth != -1) {
    request.depthLimited = 1;
    request.depthLimit = params.depth;
    return;
  }
  request.timed = 1;
  if (params.movetime != -1) {
    request.hardEndTime = now + params.movetime;
    request.softEndTime = now + 20 * params.movetime;
    return;
  }
  if (params.movestogo == -1) {
    request.hardEndTime = now + time / 30 + increment;
    request.softEndTime = now + 0.5 * (time / 30);
  } else {
    const double share = time / (params.movestogo + 1.0);
    request.hardEndTime = now + share;
    request.softEndTime = now + 0.5 * share;
  }
  // A large increment must not push the hard end past the side's own clock.
  if (time != -1) {
    const double margin = std::min(CLOCK_SAFETY_MARGIN_MS, time / 2);
    request.hardEndTime = std::min(request.hardEndTime, now + time - margin);
  }
}

LineResult goCommand(SearchRequest& request, std::string_view line) {
  GoParams params;
  if (!parseGo(line, params)) {
    std::fprintf(stderr, "go: a limit has no value\n");
    return LineResult::Exit;
  }
  setSearchLimits(request, params, getRealTime());
  const Move move = getBestMove(request);
  char text[6] = "0000";
  if (move != 0) moveToString(text, move);
  std::printf("bestmove %s\n", text);
  std::fflush(stdout);
  return LineResult::Continue;
}
