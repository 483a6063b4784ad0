#!/usr/bin/env bash
# Serves the built page (scripts/build-web.sh) on this machine only:
#   serve-web.sh [PORT]   (default 8080), then open http://127.0.0.1:PORT/
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
site="${VARNOCK_WEB_BUILD_DIR:-$VARNOCK_ROOT/build-web}/site"
[ -f "$site/index.html" ] || { echo "serve-web: no page in $site; run scripts/build-web.sh first" >&2; exit 1; }
exec node "$VARNOCK_ROOT/web/tools/serve.mjs" "$site" "${1:-8080}"
