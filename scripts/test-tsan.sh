#!/usr/bin/env bash
# ThreadSanitizer build (clang-14) in build-tsan/, running the tests that
# drive the engine while its input thread runs beside the search: any data
# race makes the engine exit with status 66, which fails them.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages cmake ninja-build clang-14 libgtest-dev
BUILD="${VARNOCK_BUILD_DIR:-$VARNOCK_ROOT/build-tsan}"
configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
  -DCMAKE_CXX_COMPILER=clang++-14 -DVARNOCK_SANITIZE_THREAD=ON -DVARNOCK_TESTS=ON
export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:exitcode=66:second_deadlock_stack=1}"
ctest --test-dir "$BUILD" --no-tests=error --output-on-failure -j "$VARNOCK_JOBS" \
  -R '^(Listening|Protocol|GoEndToEnd|Games)\.'
