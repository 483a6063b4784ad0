/*
 * Carries out the program's subcommands, one function each, and turns their outcome into an exit
 * status. Each function gets only the arguments after the command word, so argv[0] is already the
 * first of them. Numbers go through parseBoundedInt, and perft and eval share setupFromArguments
 * for their position. Arguments are checked before any work starts, and a wrong one gives a
 * message on standard error and status 2. The annotate command is left out of Emscripten builds.
 */
#include "commands/cli.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "commands/annotate.h"
#include "commands/bench.h"
#include "eval/evaluate.h"
#include "eval/pawntable.h"
#include "platform/build.h"
#include "platform/datafiles.h"
#include "rules/board.h"
#include "rules/fen.h"
#include "rules/move.h"
#include "rules/movegen.h"
#include "rules/notation.h"
#include "rules/perft.h"
#include "rules/position.h"
#include "search/rootsearch.h"
#include "search/threads.h"
#include "usage.h"
#include "version.h"

namespace {

// A whole decimal number in [low, high], or -1.
int parseBoundedInt(const char* text, int low, int high) {
  // The whole text must be used up: "12x" stops at the x and "" has no digits, so both give -1. A
  // number too long for strtol comes back as the largest or smallest long, which the range check
  // refuses. Since -1 means failure, low must not be negative; the callers here pass 1.
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return -1;
  return static_cast<int>(value);
}

// A FEN holds spaces, so an unquoted one arrives as several arguments; joining them with single
// spaces gives the same text as the quoted form.
std::string joinArguments(int argc, char** argv) {
  std::string text;
  for (int i = 0; i < argc; i++) {
    if (i > 0) text += ' ';
    text += argv[i];
  }
  return text;
}

// Sets up the FEN given as the remaining arguments, or the start position
// when there are none or the one word startpos, as in the protocol.
bool setupFromArguments(Board& board, int argc, char** argv, const char* entry) {
  std::string fen = joinArguments(argc, argv);
  if (argc == 0 || fen == "startpos") fen = START_FEN;
  if (const char* problem = setupFromFen(board, fen)) {
    std::fprintf(stderr, "%s: unusable position '%s': %s\n", entry, fen.c_str(), problem);
    return false;
  }
  return true;
}

}  // namespace

// Counts the leaf positions under each legal first move separately, so that a wrong total can be
// traced to one move. From the start position, depth 2 prints 20 moves with 20 nodes each and a
// total of 400.
int runPerftCommand(int argc, char** argv) {
  const int depth = argc > 0 ? parseBoundedInt(argv[0], 1, 64) : -1;
  if (depth < 0) {
    std::fputs("usage: varnock perft DEPTH [FEN] (DEPTH from 1 to 64)\n", stderr);
    return 2;
  }
  static Board board;
  // The depth was accepted, so argc is at least 1 here and argc - 1 cannot be negative.
  if (!setupFromArguments(board, argc - 1, argv + 1, "perft")) return 2;

  Move moves[MAX_MOVES];
  int count = 0;
  genLegalMoves(board, moves, count);
  std::uint64_t total = 0;
  // One record serves the whole loop because each move is reverted before the next is applied.
  UndoRecord undo(board);
  for (int i = 0; i < count; i++) {
    applyMove(board, moves[i], undo);
    const std::uint64_t nodes = perft(board, depth - 1);
    revertMove(board, moves[i], undo);
    char text[6];
    // Written after revertMove, so that the board passed is the one the move is played from, as in
    // the bench.
    moveToString(text, moves[i], board);
    std::printf("%s: %" PRIu64 "\n", text, nodes);
    total += nodes;
  }
  std::printf("\nNodes searched: %" PRIu64 "\n", total);
  return 0;
}

int runMoveGenTestCommand(int argc, char** argv) {
  if (argc > 1) {
    std::fputs("usage: varnock movegentest [FILE]\n", stderr);
    return 2;
  }
  std::string path;
  if (argc == 1) {
    path = argv[0];
  } else {
    // Filled with the places searched, for the message below.
    std::string looked;
    path = findDefaultSuite(looked);
    if (path.empty()) {
      std::fprintf(stderr, "movegentest: no %s in %s; name the suite: varnock movegentest FILE\n",
                   SUITE_FILE_NAME, looked.c_str());
      return 2;
    }
  }
  // Opened only to find out early whether the path can be read; moveGenTest is given the path, not
  // this handle.
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (!file) {
    std::fprintf(stderr, "cannot open %s\n", path.c_str());
    return 2;
  }
  std::fclose(file);
  const std::string heading = std::string("Varnock ") + VARNOCK_VERSION + " movegentest: " + path;
  const SuiteResult result = moveGenTest(path.c_str(), heading.c_str());
  if (result == SuiteResult::BadInput) return 2;
  // The summary's last line has no line end of its own.
  std::printf("\n");
  return result == SuiteResult::Passed ? 0 : 1;
}

// Prints the evaluation of one position term by term. The pawn table is made for this single call
// and released as soon as the score and trace are filled in.
int runEvalCommand(int argc, char** argv) {
  static Board board;
  if (!setupFromArguments(board, argc, argv, "eval")) return 2;
  PawnTable pawnTable{};
  if (!initializePawnTable(pawnTable)) {
    std::fprintf(stderr, "eval: out of memory for the pawn table\n");
    return 1;
  }
  EvalTrace trace;
  const int score = evaluateBoardTraced(board, pawnTable, trace);
  destroyPawnTable(pawnTable);

  if (trace.drawnMaterial) {
    std::printf("Drawn material: neither side can mate\n");
  } else {
    // Indexed by term number, so the order must match that of the terms in EvalTrace. A name
    // missing at the end would compile and leave a null pointer for printf.
    static constexpr std::array<const char*, TERM_COUNT> names = {
        "Material/placement", "Pawn structure", "Mobility", "Outposts", "Bishops", "Rooks",
        "Castling",           "King safety",    "Tempo"};
    std::printf("%-20s %13s %13s %13s\n", "Term", "White", "Black", "Total");
    std::printf("%-20s %6s %6s %6s %6s %6s %6s\n", "", "mg", "eg", "mg", "eg", "mg", "eg");
    for (int term = 0; term < TERM_COUNT; term++) {
      std::printf("%-20s", names[term]);
      for (int colour = WHITE; colour <= BLACK; colour++) {
        // Terms not kept by side show dashes and have figures in the Total columns only.
        if (trace.bySide[term])
          std::printf(" %6d %6d", trace.side[colour][term][0], trace.side[colour][term][1]);
        else
          std::printf(" %6s %6s", "-", "-");
      }
      std::printf(" %6d %6d\n", trace.total[term][0], trace.total[term][1]);
    }
    // The blank 27 characters span the White and Black columns, four of 6 with three spaces
    // between, so the sums stand under Total.
    std::printf("%-20s %27s %6d %6d\n", "Sum", "", trace.opening, trace.endgame);
    std::printf("Phase %d (scaled %d of 256, 0 = opening)\n", trace.phase, trace.scaledPhase);
    std::printf("Totals are White minus Black; the evaluation is for the side to move (%s)\n",
                board.sideToMove == WHITE ? "White" : "Black");
  }
  std::printf("Evaluation: %d\n", score);
  return 0;
}

int runBenchCommand(int argc, char** argv) {
  int depth = DEFAULT_BENCH_DEPTH;
  int threads = 1;
  // The parsing happens inside the condition, left to right: an argument not given leaves its
  // default in place, and threads is read only once the depth has been accepted.
  if (argc > 2 || (argc >= 1 && (depth = parseBoundedInt(argv[0], 1, 31)) < 0) ||
      (argc == 2 && (threads = parseBoundedInt(argv[1], 1, MAX_SEARCH_THREADS)) < 0)) {
    std::fprintf(stderr,
                 "usage: varnock bench [DEPTH [THREADS]] (DEPTH from 1 to 31, THREADS from 1 to %d)\n",
                 MAX_SEARCH_THREADS);
    return 2;
  }
  runBench(depth, threads);
  return 0;
}

#if !defined(__EMSCRIPTEN__)
namespace {

constexpr const char* ANNOTATE_USAGE =
    "usage: varnock annotate [FILE] [--nodes N] [--depth N] [--movetime MS] [--threads N] [--lines N] "
    "[--jobs N]\n"
    "(FILE, or standard input without one or with -: a PGN of one or more games)\n";

}  // namespace

// Reads options and at most one input in any order, then hands the settings to annotateGames,
// whose result is the exit status. When an option is repeated, the last value counts.
int runAnnotateCommand(int argc, char** argv) {
  AnnotateSettings settings;
  bool inputGiven = false;
  for (int i = 0; i < argc; i++) {
    std::string argument = argv[i];
    // Whatever does not begin with two dashes is the input, so a lone "-" gets through as standard
    // input.
    if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
      if (inputGiven) {
        std::fprintf(stderr, "annotate: one input only, not '%s' too\n", argv[i]);
        return 2;
      }
      settings.input = argument;
      inputGiven = true;
      continue;
    }
    // --name VALUE or --name=VALUE
    std::string value;
    if (const std::size_t equals = argument.find('='); equals != std::string::npos) {
      value = argument.substr(equals + 1);
      argument.resize(equals);
    } else if (i + 1 < argc) {
      // Takes the next argument whatever it looks like and steps over it: in "--nodes --depth",
      // "--depth" becomes the value and is then refused as a number.
      value = argv[++i];
    } else {
      std::fprintf(stderr, "annotate: %s needs a value\n", argument.c_str());
      return 2;
    }
    struct Limit {
      const char* name;
      int low, high;
    };
    // Each low is 1, so a 0 left in nodes, depth or movetimeMs can only mean that the option was
    // not given. The highest value, 2000000000, still fits a 32-bit int, which parseBoundedInt
    // returns.
    static constexpr Limit limits[] = {{"--nodes", 1, 2000000000},  {"--depth", 1, 31},
                                       {"--movetime", 1, 86400000}, {"--threads", 1, MAX_SEARCH_THREADS},
                                       {"--lines", 1, 256},         {"--jobs", 1, 256}};
    const Limit* limit = nullptr;
    for (const Limit& l : limits)
      if (argument == l.name) limit = &l;
    if (limit == nullptr) {
      std::fprintf(stderr, "annotate: unknown option '%s'\n%s", argument.c_str(), ANNOTATE_USAGE);
      return 2;
    }
    const int number = parseBoundedInt(value.c_str(), limit->low, limit->high);
    if (number < 0) {
      std::fprintf(stderr, "annotate: %s takes a whole number from %d to %d, not '%s'\n", limit->name,
                   limit->low, limit->high, value.c_str());
      return 2;
    }
    if (argument == "--nodes") settings.nodes = number;
    if (argument == "--depth") settings.depth = number;
    if (argument == "--movetime") settings.movetimeMs = number;
    if (argument == "--threads") settings.threads = number;
    if (argument == "--lines") settings.lines = number;
    if (argument == "--jobs") settings.jobs = number;
  }
  return annotateGames(settings);
}
#endif

// The caller picks the stream: standard output when help was asked for, standard error when the
// command was misused.
void printUsage(std::FILE* stream) {
  std::fprintf(stream,
               "Varnock %s, a UCI chess engine\n\nUsage:\n%s\n"
               "The UCI commands and options, the files read, the exit statuses and examples:\n"
               "man varnock, or README.md beside the program (share/doc/varnock where installed).\n",
               VARNOCK_VERSION, USAGE_ENTRIES);
}

int runHelpCommand(int argc, char**) {
  if (argc > 0) {
    printUsage(stderr);
    return 2;
  }
  printUsage(stdout);
  return 0;
}

int runVersionCommand(int argc, char**) {
  if (argc > 0) {
    std::fputs("usage: varnock version\n", stderr);
    return 2;
  }
  printBuildDescription();
  return 0;
}
