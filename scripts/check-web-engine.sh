#!/usr/bin/env bash
# Checks the WebAssembly engine under Node: the bench signature recorded in
# tests/bench_signature.txt, the perft suite, and, given the native build,
# the same outputs as it for a protocol session, perft, eval and bench.
#   check-web-engine.sh [VARNOCK_JS [NATIVE_VARNOCK]]
# (defaults build-web/varnock.js and build/varnock; the comparison is skipped
# when the native program is missing)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/compare-outputs.sh"

ensure_packages nodejs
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

out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
(cd "$VARNOCK_ROOT" && "${WASM[@]}" movegentest perfttests.txt) >"$out" || status=$?
passed="$(sed -n 's/^Passed : \([0-9]*\)$/\1/p' "$out")"
if [ "$status" -eq 0 ] && grep -qx 'Failed : 0' "$out" && [ -n "$passed" ] && [ "$passed" -gt 0 ]; then
  echo "  movegentest: all $passed depths of perfttests.txt passed"
else
  grep '^FAILED' "$out" >&2 || true
  echo "  movegentest: FAILED (exit status $status, passed '$passed')" >&2
  failures=$((failures + 1))
fi

if [ -x "$native" ]; then
  REF=("$(realpath "$native")")
  CAND=("${WASM[@]}")
  # bench at the recorded depths was checked above; a short one suffices here.
  # The reference runs afresh: outputs cached by other comparisons are of other depths.
  COMPARE_REF_CACHE='' BENCH_DEPTH="${BENCH_DEPTH:-6}" run_comparisons || failures=$((failures + 1))
  # Lines of some megabytes: an unknown one, and a game of 200000 knight moves.
  COMPARE_WORK="$(mktemp -d)"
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
  rm -rf "$COMPARE_WORK"
else
  echo "  (no native build at $native: comparison skipped)"
fi

if [ "$failures" -ne 0 ]; then
  echo "check-web-engine: FAILED ($failures)" >&2
  exit 1
fi
echo "check-web-engine: $js is the same engine"
