#!/usr/bin/env bash
# A real client: Debian's polyglot, the adapter through which xboard drives UCI
# engines, runs the engine in analysis mode, leaves it (which sends stop), and
# then asks for a move at one second a move; the move must come.
#   check-polyglot.sh [VARNOCK]   (default build/varnock)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages polyglot
VARNOCK="$(realpath "${1:-$VARNOCK_ROOT/build/varnock}")"
POLYGLOT=/usr/games/polyglot
[ -x "$POLYGLOT" ] || POLYGLOT=polyglot
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

{
  printf 'xboard\nprotover 2\n'
  sleep 1
  printf 'new\npost\nanalyze\n'
  sleep 2
  printf 'exit\n'
  sleep 0.5
  printf 'st 1\ngo\n'
  sleep 4
  printf 'quit\n'
} | HOME="$work" timeout 30 "$POLYGLOT" -noini -ec "$VARNOCK" >"$work/out" 2>&1 || true

analysis=$(grep -c -E '^ *[0-9]+ [-+]?[0-9]+ [0-9]+ [0-9]+ ' "$work/out" || true)
move=$(grep -m1 -E '^move [a-h][1-8][a-h][1-8]' "$work/out" || true)
if [ "$analysis" -lt 5 ] || [ -z "$move" ]; then
  echo "check-polyglot: FAILED ($analysis analysis lines, move: '${move}')" >&2
  tail -20 "$work/out" >&2
  exit 1
fi
echo "check-polyglot: $analysis analysis lines, then after leaving analysis: $move"
