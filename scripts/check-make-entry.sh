#!/usr/bin/env bash
# Builds the engine the way engine-testing frameworks do, through the root
# Makefile (make EXE=varnock-ci, CMake's default generator), checks that
# "varnock-ci bench" gives the node total recorded in tests/bench_signature.txt,
# then that "make clean" removes what make made.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages make cmake g++
cd "$VARNOCK_ROOT"
exe=varnock-ci
make -j "$VARNOCK_JOBS" EXE="$exe" >/dev/null
[ -x "./$exe" ] || { echo "check-make-entry: make left no ./$exe" >&2; exit 1; }
out="$("./$exe" bench | tr -d '\r')"
depth="$(sed -n '1s/.* to depth \([0-9]*\)$/\1/p' <<<"$out")"
nodes="$(sed -n 's/^Nodes searched *: *\([0-9]*\)$/\1/p' <<<"$out")"
recorded="$(recorded_bench_signature "$depth")"
grep '^Nodes' <<<"$out"
if [ -z "$nodes" ] || [ "$nodes" != "$recorded" ]; then
  echo "check-make-entry: ./$exe bench (depth '$depth'): '$nodes' nodes, recorded '$recorded'" >&2
  exit 1
fi
make clean >/dev/null
if [ -e "./$exe" ] || [ -e build-make ]; then
  echo "check-make-entry: make clean left ./$exe or build-make/" >&2
  exit 1
fi
echo "check-make-entry: make EXE=$exe builds the engine; bench depth $depth gives the recorded $nodes nodes; make clean tidies up"
