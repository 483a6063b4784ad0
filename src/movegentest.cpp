/*
 * Checks the move generator against a file of known perft counts. A line holds a FEN, a semicolon
 * and one expected count per depth; the loop parses it character by character, sets up the one
 * board, runs perft from depth 1 upwards and prints a verdict per depth. A position that
 * positionProblem rejects is not searched, and all its depths count as failed.
 */
#include "movegentest.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "board.h"

namespace {

constexpr int MAX_FEN_LENGTH = 127;
constexpr int MAX_COUNTS = 128;

double processMilliseconds() { return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

}  // namespace

bool moveGenTest(const char* path) {
  const double start = processMilliseconds();
  std::FILE* file = std::fopen(path, "r");
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", path);
    return false;
  }
  // Static: a Board is large and the suite runs once.
  static Board board;
  int passed = 0;
  int failed = 0;
  std::uint64_t nodes = 0;

  for (;;) {
    char fen[MAX_FEN_LENGTH + 1];
    int length = 0;
    int c;
    // Characters past the limit are read and dropped, so the parse still stops at the semicolon.
    while ((c = std::fgetc(file)) != EOF && c != ';')
      if (length < MAX_FEN_LENGTH) fen[length++] = static_cast<char>(c);
    fen[length] = '\0';
    // Without a semicolon before the end there is no further position to test.
    if (c == EOF) break;

    std::uint64_t counts[MAX_COUNTS] = {0};
    int j = 0;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
      // Drops the depth digit and the blank after it, which must not advance j. "D1 20 ;D2 400"
      // gives the counts 20 and 400, with j = 1 and so n = 2.
      if (c == 'D') {
        std::fgetc(file);
        std::fgetc(file);
      } else if (c >= '0' && c <= '9') {
        counts[j] = counts[j] * 10 + static_cast<std::uint64_t>(c - '0');
      } else if (c == ' ') {
        // Counts past the last slot fold into it rather than run off the end.
        if (j < MAX_COUNTS - 1) j++;
        counts[j] = 0;
      }
    }
    const int n = j + 1;

    initalizeBoard(board, fen);
    if (const char* problem = positionProblem(board)) {
      std::fprintf(stderr, "%s: %s\n", fen, problem);
      for (int d = 1; d <= n; d++) std::printf("FAILED %s %d of %" PRIu64 "\n", fen, 0, counts[d - 1]);
      failed += n;
      continue;
    }
    for (int d = 1; d <= n; d++) {
      const std::uint64_t found = perft(board, d);
      nodes += found;
      if (found == counts[d - 1]) {
        std::printf("PASSED %s %" PRIu64 " of %" PRIu64 "\n", fen, found, found);
        passed++;
      } else {
        std::printf("FAILED %s %" PRIu64 " of %" PRIu64 "\n", fen, found, counts[d - 1]);
        failed++;
      }
      // Shows the verdict before the next depth, usually a far longer search, starts.
      std::fflush(stdout);
    }
  }
  std::fclose(file);

  const double elapsed = processMilliseconds() - start;
  const double seconds = elapsed / 1000.0;
  std::printf("\n\n");
  std::printf("Passed : %d\n", passed);
  std::printf("Failed : %d\n", failed);
  std::printf("Nodes  : %" PRIu64 "\n", nodes);
  std::printf("Seconds: %f\n", seconds);
  std::printf("MNPS   : %.3f", seconds > 0 ? static_cast<double>(nodes) / (seconds * 1000000.0) : 0.0);
  std::fflush(stdout);
  return failed == 0;
}
