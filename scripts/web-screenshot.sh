#!/usr/bin/env bash
# Refreshes docs/web-page.png, the README's picture of the page, as the
# browser test sees it in the middle of a game.   web-screenshot.sh [OUT.png]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
out="$(realpath -m "${1:-$VARNOCK_ROOT/docs/web-page.png}")"
mkdir -p "$(dirname "$out")"
"$VARNOCK_ROOT/scripts/build-web.sh" >/dev/null
cd "$VARNOCK_ROOT/web"
VARNOCK_SCREENSHOT="$out" node --test --test-name-pattern='moves played by drag' tests/
echo "web-screenshot: $out"
