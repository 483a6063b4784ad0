#!/usr/bin/env bash
# Compares two Linux builds of the engine: a protocol session, perft of two
# positions, the evaluation of two and bench (its node total is the build's
# signature) must give the same output, clock readings aside.
#   compare-builds.sh REFERENCE_VARNOCK OTHER_VARNOCK
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/compare-outputs.sh"

[ "$#" -eq 2 ] || { echo "usage: compare-builds.sh REFERENCE_VARNOCK OTHER_VARNOCK" >&2; exit 2; }
REF=("$(realpath "$1")")
CAND=("$(realpath "$2")")
echo "compare-builds: ${CAND[0]} against ${REF[0]}"
if run_comparisons; then
  echo "compare-builds: all outputs the same"
else
  echo "compare-builds: FAILED" >&2
  exit 1
fi
