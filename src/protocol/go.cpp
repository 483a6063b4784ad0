/*
 * Turns a go line into a search and its bestmove reply. goCommand hands the line to setupGo, which
 * has parseGo split it into GoParams, then adds the engine options, checks the named moves and
 * sets the limits on the request. The request's board must already hold the position, as the named
 * moves are looked up on it. A refused line is reported on standard error and answers Exit, which
 * ends the protocol loop.
 */
#include "protocol/go.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/clock.h"
#include "platform/output.h"
#include "protocol/options.h"
#include "rules/movegen.h"
#include "rules/notation.h"
#include "rules/position.h"
#include "search/level.h"
#include "search/rootsearch.h"
#include "search/timecontrol.h"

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
    // Tested before multiplying, so value cannot overflow. With limit 2147483647, "3000000000"
    // reaches 300000000, which is above 214748364, so it becomes limit + 1 and the clamp gives
    // 2147483647, or -2147483648 after a minus sign.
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

// When a limit is repeated the last one wins, while the moves of several searchmoves lists add up.
// On false, params keeps what was read before the missing value.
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
    // At most one of these is set per keyword, and every branch that sets neither ends in
    // continue, so one of them is non-null at the shared read below.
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
      // Nodes needs a 64-bit count, so it bypasses the int path; half of INT64_MAX leaves room for
      // limit + 1 and the last digit added.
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
      // The token already holds the keyword that ended the list; reading another here would lose
      // it. In "searchmoves e2e4 depth 5" the loop goes on with depth.
      continue;
    } else {
      token = nextToken();
      continue;  // unknown words
    }
    const std::string_view value = nextToken();
    // Only a missing word is refused. One without leading digits reads as 0, so "depth x" searches
    // one ply.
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
  // The request is reused from one go to the next; a count of 0 leaves the root moves
  // unrestricted.
  request.searchMoveCount = 0;
  for (const std::string& text : params.searchmoves) {
    const Move move = findMove(request.board, text);
    if (move == 0 || !isLegal(request.board, move))
      return "searchmoves: no legal move '" + text + "' in this position";
    // Moves beyond MAX_MOVES are dropped, though still checked for legality above.
    if (request.searchMoveCount < MAX_MOVES) request.searchMoves[request.searchMoveCount++] = move;
  }
  setSearchLimits(request, params, now);
  request.pondering = params.ponder;
  // Moved last, since the steps above still read params.
  request.go = std::move(params);
  request.lineCount = Options.lines;
  request.showWdl = Options.showWdl;
  request.progress = true;
  return {};
}

LineResult goCommand(SearchRequest& request, std::string_view line) {
  // The clock is read before the line is parsed, so parsing counts as used time.
  if (const std::string problem = setupGo(request, line, getRealTime()); !problem.empty()) {
    writeDiagnostic(problem);
    return LineResult::Exit;
  }
  const Move move = Options.limitStrength ? getLevelMove(request, Options.elo) : getBestMove(request);
  // A quit during the search ends the engine without a bestmove line.
  if (request.quit) return LineResult::Exit;
  // Five characters and the terminator, enough for a promotion such as e7e8q; "0000" stands when
  // the search returns no move.
  char text[6] = "0000";
  if (move != 0) moveToString(text, move, request.board);
  if (request.ponderMove != 0) {
    char ponder[6];
    moveToString(ponder, request.ponderMove, request.board);
    writeLines(std::string("bestmove ") + text + " ponder " + ponder + "\n");
  } else {
    writeLines(std::string("bestmove ") + text + "\n");
  }
  return LineResult::Continue;
}
