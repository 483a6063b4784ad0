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

bool parseGo(std::string_view, GoParams&) { return true; }
void setSearchLimits(SearchRequest&, const GoParams&, double) {}
LineResult goCommand(SearchRequest&, std::string_view) { return LineResult::Continue; }
