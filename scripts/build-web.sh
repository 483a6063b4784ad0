#!/usr/bin/env bash
# Builds the WebAssembly engine with Debian's Emscripten: build-web/varnock.js
# and build-web/varnock.wasm (Release, no tests).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages cmake ninja-build emscripten nodejs
# Debian's emcc runs its JavaScript tools with the system Node, which finds
# their acorn module only here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
BUILD="${VARNOCK_WEB_BUILD_DIR:-$VARNOCK_ROOT/build-web}"
emcmake cmake -S "$VARNOCK_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=OFF >/dev/null
ninja -C "$BUILD" -j "$VARNOCK_JOBS" varnock
echo "build-web: $BUILD/varnock.js ($(stat -c %s "$BUILD/varnock.js") bytes)," \
  "$BUILD/varnock.wasm ($(stat -c %s "$BUILD/varnock.wasm") bytes)"
