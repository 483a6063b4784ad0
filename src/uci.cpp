#include "uci.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "clock.h"
#include "input.h"
#include "move.h"
#include "movegen.h"
#include "options.h"
#include "search.h"
#include "transposition.h"

namespace {

[[noreturn]] void exitProcess() {
  std::fflush(stdout);
  std::exit(1);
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

// The generated move whose text is token, or 0. Pseudo-legal: the caller tests legality.
[[nodiscard]] Move findMove(const Board& board, std::string_view token) {
  Move moves[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  for (int i = count - 1; i >= 0; i--) {
    char text[6];
    moveToString(text, moves[i]);
    if (token == text) return moves[i];
  }
  return 0;
}

[[nodiscard]] bool isLegal(Board& board, Move move) {
  UndoRecord undo;
  applyMove(board, move, undo);
  const bool legal = !inCheck(board, !board.sideToMove);
  revertMove(board, move, undo);
  return legal;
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

    const Move move = findMove(board, token);
    if (move == 0) return "no legal move '" + std::string(token) + "' in this position";
    UndoRecord undo;
    applyMove(board, move, undo);
    if (inCheck(board, !board.sideToMove))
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
    out[4] = PROMOTION_LETTERS[movePromotion(move)];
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
    initializeBoard(board, START_FEN);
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
    std::printf("id name Varnock\nid author Brisendal\n");
    printOptions();
    std::printf("uciok\n");
    std::fflush(stdout);
  } else if (stringStartsWith(line, "debug")) {
  } else if (stringEquals(command, "isready")) {
    std::printf("readyok\n");
    std::fflush(stdout);
  } else if (stringEquals(command, "setoption")) {
    if (const std::string problem = setOption(line); !problem.empty())
      std::fprintf(stderr, "%s\n", problem.c_str());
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

// ---- go command ------------------------------------------------------------

namespace {

// Like atoi: leading white space, an optional sign, then digits; saturates
// instead of overflowing.
[[nodiscard]] long long parseInteger(std::string_view text, long long limit) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) i++;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; i++) {
    if (value > limit / 10) {
      value = limit + 1;
      break;
    }
    value = value * 10 + (text[i] - '0');
  }
  if (negative) value = -value;
  return std::clamp(value, -limit - 1, limit);
}

[[nodiscard]] int parseInteger(std::string_view text) {
  return static_cast<int>(parseInteger(text, INT32_MAX));
}

[[nodiscard]] bool isGoKeyword(std::string_view token) {
  constexpr std::string_view keywords[] = {"searchmoves", "ponder", "wtime", "btime", "winc",     "binc",
                                           "movestogo",   "depth",  "nodes", "mate",  "movetime", "infinite"};
  return std::find(std::begin(keywords), std::end(keywords), token) != std::end(keywords);
}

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
  std::string_view token = nextToken();
  while (!token.empty()) {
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
    } else if (token == "mate") {
      intValue = &params.mate;
    } else if (token == "nodes") {
      const std::string_view value = nextToken();
      if (value.empty()) return false;
      params.nodes = parseInteger(value, INT64_MAX / 2);
      token = nextToken();
      continue;
    } else if (token == "infinite" || token == "ponder") {
      (token == "infinite" ? params.infinite : params.ponder) = true;
      token = nextToken();
      continue;
    } else if (token == "searchmoves") {
      // The moves run to the next keyword or the end of the line.
      for (token = nextToken(); !token.empty() && !isGoKeyword(token); token = nextToken())
        params.searchmoves.emplace_back(token);
      continue;
    } else {
      token = nextToken();
      continue;  // unknown words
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
    token = nextToken();
  }
  return true;
}

std::string setupGo(SearchRequest& request, std::string_view line, double now) {
  GoParams params;
  if (!parseGo(line, params)) return "go: a limit has no value";
  params.overheadMs = Options.moveOverheadMs;
  request.searchMoveCount = 0;
  for (const std::string& text : params.searchmoves) {
    const Move move = findMove(request.board, text);
    if (move == 0 || !isLegal(request.board, move))
      return "searchmoves: no legal move '" + text + "' in this position";
    if (request.searchMoveCount < MAX_MOVES) request.searchMoves[request.searchMoveCount++] = move;
  }
  setSearchLimits(request, params, now);
  request.pondering = params.ponder;
  request.go = std::move(params);
  return {};
}

LineResult goCommand(SearchRequest& request, std::string_view line) {
  if (const std::string problem = setupGo(request, line, getRealTime()); !problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return LineResult::Exit;
  }
  const Move move = getBestMove(request);
  if (request.quit) return LineResult::Exit;
  char text[6] = "0000";
  if (move != 0) moveToString(text, move);
  if (request.ponderMove != 0) {
    char ponder[6];
    moveToString(ponder, request.ponderMove);
    std::printf("bestmove %s ponder %s\n", text, ponder);
  } else {
    std::printf("bestmove %s\n", text);
  }
  std::fflush(stdout);
  return LineResult::Continue;
}
