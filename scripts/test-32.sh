#!/usr/bin/env bash
# 32-bit x86 Linux build (-m32) in build-32/, with GoogleTest built from
# Debian's sources, running the whole test suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages cmake ninja-build g++ g++-multilib googletest
BUILD="${VARNOCK_BUILD_DIR:-$VARNOCK_ROOT/build-32}"
configure_and_build "$BUILD" -DCMAKE_TOOLCHAIN_FILE="$VARNOCK_ROOT/cmake/linux-i686.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=ON -DVARNOCK_BUNDLED_GTEST=ON
# The ELF class byte: 1 for 32-bit programs.
[ "$(od -An -tx1 -j4 -N1 "$BUILD/varnock" | tr -d ' ')" = 01 ] || {
  echo "build-32: $BUILD/varnock is not a 32-bit program" >&2
  exit 1
}
ctest --test-dir "$BUILD" --no-tests=error --output-on-failure -j "$VARNOCK_JOBS"
