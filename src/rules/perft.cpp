/*
 * Counts the leaves of the legal move tree and checks the counts against a suite file. moveGenTest
 * has readSuite parse and validate the whole file before it prints anything, then runs perft at
 * depth 1, 2 and so on, one depth per expected count. Both passes share one Board, so each FEN is
 * set up again before its position is counted. The parsing helpers hand back a message, or nullptr
 * for success, and readSuite adds the path and line number.
 */
#include "rules/perft.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "rules/fen.h"
#include "rules/move.h"
#include "rules/movegen.h"
#include "rules/position.h"

namespace {

// Far beyond any FEN with its counts; a longer line is no suite line, and the
// bound keeps a file of random bytes from being read whole.
constexpr std::size_t MAX_LINE_LENGTH = 4096;

double processMilliseconds() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

struct SuiteLine {
  std::string fen;  // as written before the first ';', trailing blanks included
  // Expected leaves, depth d at index d - 1; stays empty for a comment line.
  std::vector<std::uint64_t> counts;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The count of one field ("D1 20"; the depth label is optional and not read),
// or why the field is malformed.
const char* readCount(std::string_view field, std::uint64_t& count) {
  field = trim(field);
  if (field.empty()) return "a ';' is followed by no count";
  if (field[0] == 'D') {
    std::size_t i = 1;
    while (i < field.size() && isDigit(field[i])) i++;
    if (i == 1 || i == field.size() || !isBlank(field[i])) return "a depth label is not 'D' and a number";
    // The field was trimmed above, so a blank at i means more text follows it: the loop below has
    // at least one character to read.
    field = trim(field.substr(i));
  }
  count = 0;
  for (const char c : field) {
    if (!isDigit(c)) return "a count is not a number";
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap unnoticed. With count at
    // 1844674407370955161 a next digit of 5 gives exactly UINT64_MAX and passes; a 6 lowers the
    // bound by one and is refused.
    if (count > (UINT64_MAX - digit) / 10) return "a count is too large";
    count = count * 10 + digit;
  }
  return nullptr;
}

// Why a line of the suite is malformed, or nullptr; comments leave entry empty.
const char* readLine(std::string_view text, Board& board, SuiteLine& entry) {
  entry = SuiteLine{};
  // A CR LF line keeps its CR where text mode does not translate it, and isDigit would then refuse
  // the last count.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  const std::string_view content = trim(text);
  if (content.empty() || content[0] == '#') return nullptr;
  const std::size_t semicolon = text.find(';');
  if (semicolon == std::string_view::npos) return "no ';' and counts after the FEN";
  entry.fen = std::string(text.substr(0, semicolon));
  if (const char* problem = setupFromFen(board, entry.fen)) return problem;
  std::string_view rest = text.substr(semicolon + 1);
  for (;;) {
    // Without another ';' end is npos and substr takes all the rest. A ';' at the very end of the
    // line leaves an empty field, which readCount refuses.
    const std::size_t end = rest.find(';');
    std::uint64_t count = 0;
    if (const char* problem = readCount(rest.substr(0, end), count)) return problem;
    if (static_cast<int>(entry.counts.size()) == MAX_SUITE_DEPTH) return "more than 9 depths on a line";
    static_assert(MAX_SUITE_DEPTH == 9, "the message above names the bound");
    entry.counts.push_back(count);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return nullptr;
}

// Reads the whole suite, or writes why it cannot and returns false.
bool readSuite(const char* path, Board& board, std::vector<SuiteLine>& suite) {
  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return false;
  }
  const char* problem = nullptr;
  int lineNumber = 0;
  std::string text;
  bool atEnd = false;
  while (!atEnd && problem == nullptr) {
    text.clear();
    int c;
    // Stores up to 4097 characters, one past the bound, so the size test below can tell an
    // overlong line from one of exactly 4096.
    while ((c = std::fgetc(file)) != EOF && c != '\n' && text.size() <= MAX_LINE_LENGTH)
      text.push_back(static_cast<char>(c));
    atEnd = c == EOF;
    if (atEnd && std::ferror(file)) {
      std::fprintf(stderr, "cannot read %s\n", path);
      std::fclose(file);
      return false;
    }
    // A final newline leaves one empty read behind it, which is no line; an unterminated last line
    // is still parsed.
    if (atEnd && text.empty()) break;
    lineNumber++;
    SuiteLine entry;
    if (text.size() > MAX_LINE_LENGTH) {
      problem = "the line is too long";
    } else if (text.find('\0') != std::string::npos) {
      problem = "the line holds a NUL byte";
    } else {
      problem = readLine(text, board, entry);
    }
    if (problem == nullptr && !entry.counts.empty()) suite.push_back(std::move(entry));
  }
  std::fclose(file);
  if (problem != nullptr) {
    std::fprintf(stderr, "%s:%d: %s\n", path, lineNumber, problem);
    return false;
  }
  if (suite.empty()) {
    std::fprintf(stderr, "%s: no test position in the file\n", path);
    return false;
  }
  return true;
}

}  // namespace

SuiteResult moveGenTest(const char* path, const char* heading) {
  // Taken before the file is read, so the reported seconds and MNPS include the parsing.
  const double start = processMilliseconds();
  // Static: a Board is large and the suite runs once.
  static Board board;
  std::vector<SuiteLine> suite;
  if (!readSuite(path, board, suite)) return SuiteResult::BadInput;
  if (heading) {
    std::printf("%s\n", heading);
    std::fflush(stdout);
  }

  int passed = 0;
  int failed = 0;
  std::uint64_t nodes = 0;
  for (const SuiteLine& line : suite) {
    const char* fen = line.fen.c_str();
    (void)setupFromFen(board, line.fen);  // accepted when the file was read
    for (std::size_t d = 1; d <= line.counts.size(); d++) {
      const std::uint64_t expected = line.counts[d - 1];
      const std::uint64_t found = perft(board, static_cast<int>(d));
      nodes += found;
      if (found == expected) {
        std::printf("PASSED %s %" PRIu64 " of %" PRIu64 "\n", fen, found, found);
        passed++;
      } else {
        std::printf("FAILED %s %" PRIu64 " of %" PRIu64 "\n", fen, found, expected);
        failed++;
      }
      std::fflush(stdout);
    }
  }

  const double elapsed = processMilliseconds() - start;
  const double seconds = elapsed / 1000.0;
  std::printf("\n\n");
  std::printf("Passed : %d\n", passed);
  std::printf("Failed : %d\n", failed);
  std::printf("Nodes  : %" PRIu64 "\n", nodes);
  std::printf("Seconds: %f\n", seconds);
  std::printf("MNPS   : %.3f", seconds > 0 ? static_cast<double>(nodes) / (seconds * 1000000.0) : 0.0);
  std::fflush(stdout);
  return failed == 0 ? SuiteResult::Passed : SuiteResult::Failed;
}

// Generated moves may leave the king attacked, so each is made, tested, counted or searched
// deeper, and taken back. depth must not be negative: it would count down away from the stop at 0.
std::uint64_t perft(Board& board, int depth) {
  if (depth == 0) return 1;
  Move moves[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  std::uint64_t nodes = 0;
  UndoRecord undo(board);
  // Must come before the first applyMove, while sideToMove still names the side whose king is at
  // risk and the pins are those of this position.
  const Bitboard exposing = exposingSquares(board, board.sideToMove);
  for (int i = count - 1; i >= 0; i--) {
    applyMove(board, moves[i], undo);
    // Making the move passed the turn, so !board.sideToMove is the mover. At depth 1 a legal move
    // is itself a leaf, which saves a call that would only return 1.
    if (!mayExposeKing(moves[i], exposing) || !inCheck(board, !board.sideToMove))
      nodes += depth == 1 ? 1 : perft(board, depth - 1);
    revertMove(board, moves[i], undo);
  }
  return nodes;
}
