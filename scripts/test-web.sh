#!/usr/bin/env bash
# Builds the WebAssembly engine and the page, checks the engine under Node
# (bench signature, perft suite, the native build's outputs) and runs the
# browser tests in headless Chromium (Debian's; playwright-core drives it).
#   test-web.sh [NATIVE_VARNOCK]   (default build/varnock; compared when present)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages chromium
"$VARNOCK_ROOT/scripts/build-web.sh"
BUILD="${VARNOCK_WEB_BUILD_DIR:-$VARNOCK_ROOT/build-web}"
"$VARNOCK_ROOT/scripts/check-web-engine.sh" "$BUILD/varnock.js" "${1:-$VARNOCK_ROOT/build/varnock}"
cd "$VARNOCK_ROOT/web"
VARNOCK_SITE="$BUILD/site" node --test --test-reporter=spec tests/
