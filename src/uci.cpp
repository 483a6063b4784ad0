#include "uci.h"

#include <cstdio>
#include <cstdlib>

#include "search.h"

// TODO: the protocol loop
void moveToString(char* out, Move) { out[0] = 0; }
void printMove(Move) {}
int stringEquals(std::string_view a, std::string_view b) { return a == b; }
int stringStartsWith(std::string_view str, std::string_view pattern) { return str.starts_with(pattern); }
int stringContains(std::string_view str, std::string_view pattern) {
  return str.find(pattern) != std::string_view::npos;
}
LineResult handleLine(SearchRequest&, std::string_view) { return LineResult::Continue; }
std::string setupPosition(Board&, std::string_view) { return {}; }
void uciLoop() { std::exit(1); }

// ---- go command ------------------------------------------------------------

#include <algorithm>
#include <cstdint>

#include "time.h"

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
  std::string_view tokens[1024];
  int count = 0;
  std::size_t pos = 0;
  while (pos < line.size() && count < 1024) {
    while (pos < line.size() && line[pos] == ' ') pos++;
    if (pos >= line.size()) break;
    const std::size_t end = std::min(line.find(' ', pos), line.size());
    tokens[count++] = line.substr(pos, end - pos);
    pos = end;
  }
  for (int i = 1; i < count; i++) {
    const std::string_view token = tokens[i];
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
    if (i + 1 >= count) return false;
    const int value = parseInteger(tokens[++i]);
    if (timeValue != nullptr) {
      *timeValue = value;
    } else {
      *intValue = value;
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
    const double share = time / (params.movestogo + 1);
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
