/*
 * Describes this build and tests whether the processor can run it. The preprocessor fixes the
 * target system, processor and extension list at compile time, and printBuildDescription joins
 * them with the version macros. processorRunsThisBuild asks the running machine about the POPCNT,
 * BMI2 and AVX2 flags that were set at compile time.
 */
#include "platform/build.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "version.h"

namespace {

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
#ifdef __wasm_simd128__
    " simd128"
#endif
#ifdef __wasm_bulk_memory__
    " bulk-memory"
#endif
    ;

}  // namespace

void printBuildDescription() {
  std::printf("Varnock %s\n", VARNOCK_VERSION);
  std::printf("Compiler:     %s\n", VARNOCK_COMPILER);
  // Each extension carries its own leading blank, so the parts join as "Linux x86-64, with sse4.2
  // popcnt"; an empty list drops ", with" too.
  std::printf("Target:       %s %s%s%s\n", TARGET_SYSTEM, TARGET_PROCESSOR,
              *TARGET_EXTENSIONS ? ", with" : "", TARGET_EXTENSIONS);
  std::printf("Optimisation: %s%s%s%s\n", VARNOCK_OPTIMISATION, *VARNOCK_BUILD_NOTES ? " (" : "",
              VARNOCK_BUILD_NOTES, *VARNOCK_BUILD_NOTES ? ")" : "");
}

void printTerminalHint() {
#ifdef _WIN32
  const bool terminal = _isatty(_fileno(stdin)) != 0;
#else
  const bool terminal = isatty(fileno(stdin)) != 0;
#endif
  // A GUI or script normally feeds standard input through a pipe, and then nothing is printed.
  if (!terminal) return;
  std::fprintf(stderr,
               "Varnock %s is a UCI chess engine for a chess GUI or match runner: type uci to see it "
               "answer, quit to leave; 'varnock help' lists the command-line entries.\n",
               VARNOCK_VERSION);
}

// Call this before any code that may use the extensions: an instruction the processor lacks ends
// the process before a message can appear.
bool processorRunsThisBuild() {
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
  __builtin_cpu_init();
  const char* missing = nullptr;
#ifdef __POPCNT__
  // Later tests overwrite missing, so a processor without POPCNT and AVX2 is told of AVX2 alone
  // when the build uses both.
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
  // Other compilers and processors come straight here, with nothing tested.
  return true;
}
