#!/usr/bin/env bash
# Builds the Release engine in build/ and starts it; arguments go to varnock
# (none: the UCI loop on this terminal).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages cmake ninja-build g++
BUILD="${VARNOCK_BUILD_DIR:-$VARNOCK_ROOT/build}"
configure_and_build "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=OFF >&2
exec "$BUILD/varnock" "$@"
