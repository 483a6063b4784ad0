/*
 * Runs the command-line entries, each of which checks its arguments, does one job and returns the
 * process's exit status. Status 2 stands for unusable arguments or input, and 1 for a run that
 * began but failed. The perft and eval entries read their position through the same helper, so
 * both accept the same text. Results go to standard output and complaints to standard error, which
 * keeps piped results free of messages. The remaining functions print a hint for a person at a
 * terminal and test the processor against the extensions compiled in.
 */
#include "cli.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "bench.h"
#include "board.h"
#include "evaluate.h"
#include "move.h"
#include "movegen.h"
#include "movegentest.h"
#include "transposition.h"
#include "uci.h"
#include "usage.h"
#include "version.h"

namespace {

constexpr const char* SUITE_FILE_NAME = "perfttests.txt";

constexpr const char* TARGET_SYSTEM =
#if defined(_WIN32)
    "Windows";
#elif defined(__linux__)
    "Linux";
#elif defined(__APPLE__)
    "macOS";
#elif defined(__EMSCRIPTEN__)
    "Emscripten";
#else
    "unknown system";
#endif

constexpr const char* TARGET_PROCESSOR =
#if defined(__x86_64__) || defined(_M_X64)
    "x86-64";
#elif defined(__i386__) || defined(_M_IX86)
    "i686";
#elif defined(__aarch64__)
    "arm64";
#elif defined(__wasm32__)
    "wasm32";
#else
    "unknown processor";
#endif

// The instruction-set extensions the compiler was allowed to use.
constexpr const char* TARGET_EXTENSIONS =
    ""
#ifdef __SSE4_2__
    " sse4.2"
#endif
#ifdef __POPCNT__
    " popcnt"
#endif
#ifdef __BMI2__
    " bmi2"
#endif
#ifdef __AVX2__
    " avx2"
#endif
#ifdef __AVX512F__
    " avx512f"
#endif
    ;

// A whole decimal number in [low, high], or -1.
int parseBoundedInt(const char* text, int low, int high) {
  // An empty text leaves end at text, and "12x" leaves end at the x, so both fail. A number too
  // large for long comes back as the largest long and fails the upper bound used here. Callers
  // must keep low above -1, or a valid value could look like the failure.
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < low || value > high) return -1;
  return static_cast<int>(value);
}

// A FEN typed without quotes reaches the program as several arguments, so they are put back
// together with single blanks.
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
  // A null result means the position was set up; otherwise the text returned says why not.
  if (const char* problem = setupFromFen(board, fen)) {
    std::fprintf(stderr, "%s: unusable position '%s': %s\n", entry, fen.c_str(), problem);
    return false;
  }
  return true;
}

}  // namespace

int runPerftCommand(int argc, char** argv) {
  // Without arguments the depth becomes -1 and the entry returns before argc - 1 and argv + 1 are
  // used.
  const int depth = argc > 0 ? parseBoundedInt(argv[0], 1, 64) : -1;
  if (depth < 0) {
    std::fputs("usage: varnock perft DEPTH [FEN] (DEPTH from 1 to 64)\n", stderr);
    return 2;
  }
  // Static because a Board is large: its key history alone is 2048 entries of 8 bytes, 16 KiB.
  static Board board;
  if (!setupFromArguments(board, argc - 1, argv + 1, "perft")) return 2;

  Move moves[MAX_MOVES];
  int count = 0;
  genAllMoves(board, moves, count);
  std::uint64_t total = 0;
  UndoRecord undo;
  for (int i = 0; i < count; i++) {
    applyMove(board, moves[i], undo);
    // After applyMove the mover is the side not to move, so this drops moves that leave the
    // mover's own king in check. The revert below must run for dropped moves too, or the next move
    // would start from a changed board.
    if (!inCheck(board, !board.sideToMove)) {
      const std::uint64_t nodes = perft(board, depth - 1);
      // Room for five characters, as in e7e8q, and the terminator.
      char text[6];
      moveToString(text, moves[i]);
      std::printf("%s: %" PRIu64 "\n", text, nodes);
      total += nodes;
    }
    revertMove(board, moves[i], undo);
  }
  std::printf("\nNodes searched: %" PRIu64 "\n", total);
  return 0;
}

namespace {

// Gives the directory of the running executable, or an empty path where the system offers no way
// used here or the query fails.
std::filesystem::path programDirectory() {
  std::error_code error;
#if defined(_WIN32)
  std::vector<wchar_t> name(32768);
  const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
  // A name that does not fit is cut and its length reported as the buffer size, so that case
  // counts as a failure too.
  if (length == 0 || length >= name.size()) return {};
  return std::filesystem::path(std::wstring(name.data(), length)).parent_path();
#elif defined(__linux__)
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
#else
  return {};
#endif
}

bool isReadableFile(const std::filesystem::path& path) {
  std::error_code error;
  // Directories are ruled out first, since on some systems fopen opens a directory for reading
  // without complaint.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  std::FILE* file = std::fopen(path.string().c_str(), "r");
  if (!file) return false;
  std::fclose(file);
  return true;
}

// The default suite: in the working directory, else beside the program (an
// unpacked release archive), else in the share directory of an installation
// (bin/../share/varnock). Empty when none is there; looked names the places.
std::string findDefaultSuite(std::string& looked) {
  std::vector<std::filesystem::path> places;
  std::error_code error;
  places.push_back(std::filesystem::current_path(error));
  if (const std::filesystem::path program = programDirectory(); !program.empty()) {
    places.push_back(program);
    // Normalising removes the step up: /opt/bin/../share/varnock becomes /opt/share/varnock, which
    // reads better in the message.
    places.push_back((program / ".." / "share" / "varnock").lexically_normal());
  }
  for (const std::filesystem::path& place : places) {
    // The place is added before it is tested, so on failure looked holds the whole search path.
    if (!looked.empty()) looked += ", ";
    looked += place.empty() ? "the working directory" : place.string();
    if (!place.empty() && isReadableFile(place / SUITE_FILE_NAME)) return (place / SUITE_FILE_NAME).string();
  }
  // The first place is empty when the working directory's name could not be read. The bare file
  // name still resolves against that directory, so it is tried last.
  if (places.front().empty() && isReadableFile(SUITE_FILE_NAME)) return SUITE_FILE_NAME;
  return {};
}

}  // namespace

int runMoveGenTestCommand(int argc, char** argv) {
  if (argc > 1) {
    std::fputs("usage: varnock movegentest [FILE]\n", stderr);
    return 2;
  }
  std::string path;
  if (argc == 1) {
    path = argv[0];
  } else {
    std::string looked;
    path = findDefaultSuite(looked);
    if (path.empty()) {
      std::fprintf(stderr, "movegentest: no %s in %s; name the suite: varnock movegentest FILE\n",
                   SUITE_FILE_NAME, looked.c_str());
      return 2;
    }
  }
  // Opening the file here gives an unreadable name its own message before the heading and the
  // suite run.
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

int runEvalCommand(int argc, char** argv) {
  static Board board;
  if (!setupFromArguments(board, argc, argv, "eval")) return 2;
  // The evaluation needs a pawn table even for one position; it is freed as soon as the score and
  // trace are filled.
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
    // These follow the order of the term indexes. A new term needs its name here, since a missing
    // one would be a null pointer passed to printf.
    static constexpr std::array<const char*, TERM_COUNT> names = {
        "Material/placement", "Pawn structure", "Mobility", "Outposts", "Bishops", "Rooks",
        "Castling",           "King safety",    "Tempo"};
    std::printf("%-20s %13s %13s %13s\n", "Term", "White", "Black", "Total");
    std::printf("%-20s %6s %6s %6s %6s %6s %6s\n", "", "mg", "eg", "mg", "eg", "mg", "eg");
    for (int term = 0; term < TERM_COUNT; term++) {
      std::printf("%-20s", names[term]);
      for (int colour = WHITE; colour <= BLACK; colour++) {
        // Terms not kept by side show dashes for both colours and only their total.
        if (trace.bySide[term])
          std::printf(" %6d %6d", trace.side[colour][term][0], trace.side[colour][term][1]);
        else
          std::printf(" %6s %6s", "-", "-");
      }
      std::printf(" %6d %6d\n", trace.total[term][0], trace.total[term][1]);
    }
    // The blank field of 27 spans the White and Black columns, 13 + 1 + 13, so the sums stand
    // under Total.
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
  // The depth is parsed inside the condition, and only when exactly one argument was given; with
  // none the default stays.
  if (argc > 1 || (argc == 1 && (depth = parseBoundedInt(argv[0], 1, 31)) < 0)) {
    std::fputs("usage: varnock bench [DEPTH] (DEPTH from 1 to 31)\n", stderr);
    return 2;
  }
  runBench(depth);
  return 0;
}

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
  std::printf("Varnock %s\n", VARNOCK_VERSION);
  std::printf("Compiler:     %s\n", VARNOCK_COMPILER);
  // Each extension name carries its own leading blank, so the list follows ", with" directly, as
  // in ", with popcnt avx2".
  std::printf("Target:       %s %s%s%s\n", TARGET_SYSTEM, TARGET_PROCESSOR,
              *TARGET_EXTENSIONS ? ", with" : "", TARGET_EXTENSIONS);
  std::printf("Optimisation: %s%s%s%s\n", VARNOCK_OPTIMISATION, *VARNOCK_BUILD_NOTES ? " (" : "",
              VARNOCK_BUILD_NOTES, *VARNOCK_BUILD_NOTES ? ")" : "");
  return 0;
}

// Prints to standard error, leaving standard output to the protocol, and stays silent when input
// comes from a pipe or file.
void printTerminalHint() {
#ifdef _WIN32
  const bool terminal = _isatty(_fileno(stdin)) != 0;
#else
  const bool terminal = isatty(fileno(stdin)) != 0;
#endif
  if (!terminal) return;
  std::fprintf(stderr,
               "Varnock %s is a UCI chess engine for a chess GUI or match runner: type uci to see it "
               "answer, quit to leave; 'varnock help' lists the command-line entries.\n",
               VARNOCK_VERSION);
}

// Tests only the extensions this build was compiled with, and only with GCC or Clang on x86;
// elsewhere the answer is true without a test. Each failed test overwrites missing, so the message
// names the last one lacking.
bool processorRunsThisBuild() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  const char* missing = nullptr;
#ifdef __POPCNT__
  if (!__builtin_cpu_supports("popcnt")) missing = "POPCNT";
#endif
#ifdef __BMI2__
  if (!__builtin_cpu_supports("bmi2")) missing = "BMI2";
#endif
#ifdef __AVX2__
  if (!__builtin_cpu_supports("avx2")) missing = "AVX2";
#endif
  if (missing) {
    std::fprintf(stderr,
                 "This build of Varnock %s needs a processor with %s, which this one lacks; take the "
                 "baseline build (the release file without -avx2 in its name).\n",
                 VARNOCK_VERSION, missing);
    return false;
  }
#endif
  return true;
}
