#!/usr/bin/env bash
# Runs a Windows build of the engine under Wine and compares a protocol
# session, perft of two positions, the evaluation of two and bench with the
# Linux x86-64 build.
#   check-wine.sh EXE LINUX_VARNOCK [WINE_LOADER]
# The loader defaults to wine64 for a 64-bit .exe and wine for a 32-bit one.
# Wine runs in a fresh temporary prefix with one wineserver for all runs.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/compare-outputs.sh"

[ "$#" -ge 2 ] || { echo "usage: check-wine.sh EXE LINUX_VARNOCK [WINE_LOADER]" >&2; exit 2; }
exe="$(realpath "$1")"
linux="$(realpath "$2")"
ensure_packages wine wine64
loader="${3:-$(wine_loader_for "$exe")}"

trap stop_wine EXIT
start_wine "$loader"

REF=("$linux")
CAND=("$loader" "$exe")
echo "check-wine: $exe under $loader against $linux"
if run_comparisons; then
  echo "check-wine: all outputs the same"
else
  echo "check-wine: FAILED" >&2
  exit 1
fi
