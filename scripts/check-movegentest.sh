#!/usr/bin/env bash
# Runs a perft suite file (default perfttests.txt at the repository root) with
# a built engine and fails unless every depth of every line passed.
#   check-movegentest.sh [VARNOCK [FILE]]   (default build/varnock)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

binary="$(realpath "${1:-$VARNOCK_ROOT/build/varnock}")"
suite=()
[ "$#" -ge 2 ] && suite=("$(realpath "$2")")
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
status=0
(cd "$VARNOCK_ROOT" && "$binary" movegentest "${suite[@]}") >"$out" || status=$?
grep '^FAILED' "$out" >&2 || true
passed="$(sed -n 's/^Passed : \([0-9]*\)$/\1/p' "$out")"
tail -5 "$out"
echo
if [ "$status" -ne 0 ] || ! grep -qx 'Failed : 0' "$out" || [ -z "$passed" ] || [ "$passed" -eq 0 ]; then
  echo "movegentest: FAILED (exit status $status, passed '${passed}')" >&2
  exit 1
fi
echo "movegentest: all $passed depths passed"
