#!/usr/bin/env bash
# Builds the Release engine and its tests in build/ and runs the whole suite.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages cmake ninja-build g++ libgtest-dev
BUILD="${VARNOCK_BUILD_DIR:-$VARNOCK_ROOT/build}"
configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=ON
ctest --test-dir "$BUILD" --no-tests=error --output-on-failure -j "$VARNOCK_JOBS"
