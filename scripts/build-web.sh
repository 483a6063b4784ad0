#!/usr/bin/env bash
# Builds the page: the WebAssembly engine with Debian's Emscripten
# (build-web/varnock.js, build-web/varnock.wasm; Release, no tests), then the
# page bundled with the npm packages pinned in web/package-lock.json, into
# build-web/site/, ready for any static host.
#   build-web.sh [--engine-only]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages cmake ninja-build emscripten
command -v npm >/dev/null 2>&1 || ensure_packages nodejs npm
# Debian's emcc runs its JavaScript tools with the system Node, which finds
# their acorn module only here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
BUILD="${VARNOCK_WEB_BUILD_DIR:-$VARNOCK_ROOT/build-web}"
emcmake cmake -S "$VARNOCK_ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=OFF \
  -DVARNOCK_WERROR=ON >/dev/null
ninja -C "$BUILD" -j "$VARNOCK_JOBS" varnock
echo "build-web: $BUILD/varnock.js ($(stat -c %s "$BUILD/varnock.js") bytes)," \
  "$BUILD/varnock.wasm ($(stat -c %s "$BUILD/varnock.wasm") bytes)"
[ "${1:-}" = "--engine-only" ] && exit 0

web="$VARNOCK_ROOT/web"
# npm ci only when the installed packages are not those of the lockfile.
if [ ! -f "$web/node_modules/.package-lock.json" ] ||
  [ "$web/package-lock.json" -nt "$web/node_modules/.package-lock.json" ]; then
  (cd "$web" && npm ci --no-audit --no-fund --loglevel=error)
fi
node "$web/build.mjs" "$BUILD" "$BUILD/site"
page_bytes="$(find "$BUILD/site" -maxdepth 1 -type f ! -name LICENSE -printf '%s\n' | awk '{ s += $1 } END { print s }')"
echo "build-web: $BUILD/site/ (the page: $page_bytes bytes, licences aside)"
