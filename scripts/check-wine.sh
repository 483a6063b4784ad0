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
loader="${3:-}"
if [ -z "$loader" ]; then
  # PE machine field at the PE header offset + 4: 8664 is x86-64, 014c is i386.
  pe_offset=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$exe" | tr -d ' ')
  case "$machine" in
    8664) loader=/usr/lib/wine/wine64; [ -x "$loader" ] || loader=wine64 ;;
    014c) loader=/usr/lib/wine/wine; [ -x "$loader" ] || loader=wine ;;
    *) echo "check-wine: $exe is not a Windows x86 program (machine $machine)" >&2; exit 2 ;;
  esac
fi

prefix_root="$(mktemp -d)"
export WINEPREFIX="$prefix_root/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$prefix_root"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
# The first start lays out the prefix, which takes some seconds.
"$loader" wineboot --init >/dev/null 2>&1 || true

REF=("$linux")
CAND=("$loader" "$exe")
echo "check-wine: $exe under $loader against $linux"
if run_comparisons; then
  echo "check-wine: all outputs the same"
else
  echo "check-wine: FAILED" >&2
  exit 1
fi
