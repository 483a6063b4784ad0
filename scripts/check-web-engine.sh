#!/usr/bin/env bash
# Checks the WebAssembly engine under Node: the bench signature recorded in
# tests/bench_signature.txt, the perft suites (perfttests.txt whole, the public
# collection up to VARNOCK_WEB_PERFT_NODES leaves a count), and, given the native build,
# the same outputs as it for a protocol session, perft, eval and bench.
#   check-web-engine.sh [VARNOCK_JS [NATIVE_VARNOCK]]
# (defaults build-web/varnock.js and build/varnock; the comparison is skipped
# when the native program is missing)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/compare-outputs.sh"

command -v node >/dev/null 2>&1 || ensure_packages nodejs
js="$(realpath "${1:-$VARNOCK_ROOT/build-web/varnock.js}")"
native="${2:-$VARNOCK_ROOT/build/varnock}"
WASM=(node "$VARNOCK_ROOT/web/tools/run-wasm.mjs" "$js")
failures=0

while read -r depth expected; do
  case "$depth" in '' | \#*) continue ;; esac
  got="$("${WASM[@]}" bench "$depth" | sed -n 's/^Nodes searched *: *\([0-9][0-9]*\)$/\1/p' | tail -1)"
  if [ "$got" = "$expected" ]; then
    echo "  bench $depth: $got nodes, the recorded signature"
  else
    echo "  bench $depth: FAILED: '$got' nodes, recorded $expected" >&2
    failures=$((failures + 1))
  fi
done <"$VARNOCK_ROOT/tests/bench_signature.txt"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# suite NAME FILE: runs the perft suite FILE and fails unless every depth passed.
suite() {
  local name="$1" file="$2" status=0 passed
  (cd "$VARNOCK_ROOT" && "${WASM[@]}" movegentest "$file") >"$work/suite.out" || status=$?
  passed="$(sed -n 's/^Passed : \([0-9]*\)$/\1/p' "$work/suite.out")"
  if [ "$status" -eq 0 ] && grep -qx 'Failed : 0' "$work/suite.out" && [ -n "$passed" ] && [ "$passed" -gt 0 ]; then
    echo "  movegentest: all $passed depths of $name passed"
  else
    grep '^FAILED' "$work/suite.out" >&2 || true
    echo "  movegentest: $name FAILED (exit status $status, passed '$passed')" >&2
    failures=$((failures + 1))
  fi
}
suite perfttests.txt "$VARNOCK_ROOT/perfttests.txt"
# The public collection, each line up to the counts of at most this many leaves.
public_nodes="${VARNOCK_WEB_PERFT_NODES:-2000000}"
if [ -f "$VARNOCK_ROOT/perftsuite-public.txt" ]; then
  "$VARNOCK_ROOT/scripts/cap-perft-suite.sh" "$public_nodes" "$VARNOCK_ROOT/perftsuite-public.txt" "$work/public.txt"
  suite "perftsuite-public.txt (up to $public_nodes leaves a count)" "$work/public.txt"
fi

# The table's largest size is the build's own: 128 MiB here, where the memory is
# fixed at start (the comparisons below set it aside).
hash_option="$(printf 'uci\nquit\n' | "${WASM[@]}" | grep '^option name Hash ' || true)"
if [ "$hash_option" = "option name Hash type spin default 128 min 1 max 128" ]; then
  echo "  uci: $hash_option"
else
  echo "  uci: FAILED: '$hash_option', not the 128 MiB table of a fixed memory" >&2
  failures=$((failures + 1))
fi

if [ -x "$native" ]; then
  REF=("$(realpath "$native")")
  CAND=("${WASM[@]}")
  # bench at the recorded depths was checked above; a short one suffices here.
  # The reference runs afresh: outputs cached by other comparisons are of other depths.
  COMPARE_REF_CACHE='' BENCH_DEPTH="${BENCH_DEPTH:-6}" run_comparisons || failures=$((failures + 1))
  # Lines of some megabytes: an unknown one, and a game of 200000 knight moves.
  COMPARE_WORK="$work/compare"
  mkdir -p "$COMPARE_WORK"
  long="$COMPARE_WORK/long.in"
  {
    echo uci
    printf 'isready %*s\n' 3000000 x
    echo isready
    printf 'position startpos moves'
    for _ in $(seq 50000); do printf ' g1f3 g8f6 f3g1 f6g8'; done
    printf ' e2e4\ngo depth 4\n'
  } >"$long"
  COMPARE_FAILURES=0
  COMPARE_REF_CACHE='' run_both long-lines "$long" '^bestmove ' || true
  [ "$COMPARE_FAILURES" -eq 0 ] || failures=$((failures + 1))
else
  echo "  (no native build at $native: comparison skipped)"
fi

if [ "$failures" -ne 0 ]; then
  echo "check-web-engine: FAILED ($failures)" >&2
  exit 1
fi
echo "check-web-engine: $js is the same engine"
