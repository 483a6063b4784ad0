#!/usr/bin/env bash
# Debug build (the engine's assertions on) with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-sanitize/, running the whole test suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages cmake ninja-build g++ libgtest-dev
BUILD="${VARNOCK_BUILD_DIR:-$VARNOCK_ROOT/build-sanitize}"
# -O1 keeps the instrumented suite quick; NDEBUG stays off, so assertions run.
configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DVARNOCK_SANITIZE=ON -DVARNOCK_TESTS=ON
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$BUILD" --no-tests=error --output-on-failure -j "$VARNOCK_JOBS"
