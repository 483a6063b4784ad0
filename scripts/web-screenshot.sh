#!/usr/bin/env bash
# Refreshes the README's pictures of the page, as the browser tests see it:
# docs/web-page.png in the middle of a game (1100x820), docs/web-phone.png on a
# phone's 390x844 after twenty moves.   web-screenshot.sh [OUT.png [PHONE.png]]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
out="$(realpath -m "${1:-$VARNOCK_ROOT/docs/web-page.png}")"
phone="$(realpath -m "${2:-$VARNOCK_ROOT/docs/web-phone.png}")"
mkdir -p "$(dirname "$out")" "$(dirname "$phone")"
"$VARNOCK_ROOT/scripts/build-web.sh" >/dev/null
cd "$VARNOCK_ROOT/web"
VARNOCK_SCREENSHOT="$out" VARNOCK_PHONE_SCREENSHOT="$phone" \
  node --test --test-name-pattern='moves played by drag|on a phone' tests/page.test.mjs tests/mends.test.mjs
echo "web-screenshot: $out $phone"
