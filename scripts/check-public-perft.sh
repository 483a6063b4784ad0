#!/usr/bin/env bash
# Runs the public perft collection (perftsuite-public.txt) with a built engine,
# each line up to its deepest count of at most NODES leaves, and fails unless
# every depth passed. The default budget is under a minute on one core.
#   check-public-perft.sh [VARNOCK [NODES]]   (default build/varnock, 50000000)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

binary="${1:-$VARNOCK_ROOT/build/varnock}"
nodes="${2:-50000000}"
capped="$(mktemp)"
trap 'rm -f "$capped"' EXIT
"$VARNOCK_ROOT/scripts/cap-perft-suite.sh" "$nodes" "$VARNOCK_ROOT/perftsuite-public.txt" "$capped"
echo "public perft collection: $(wc -l <"$capped") positions, counts up to $nodes leaves"
"$VARNOCK_ROOT/scripts/check-movegentest.sh" "$binary" "$capped"
