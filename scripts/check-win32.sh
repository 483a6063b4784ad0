#!/usr/bin/env bash
# The Wine checks of CI for the 32-bit Windows program: cross-compiles
# build-win32/varnock.exe and compares it under 32-bit Wine with the Linux
# x86-64 build (a protocol session, perft of two positions, bench).
# Needs Wine's 32-bit part: as root this script runs
#   dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386
# (about 170 MB; it also upgrades many base packages, and the Wine prefix takes
# over 1 GB). Not part of CI.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian package: wine32:i386 (with the i386 architecture added). As root:" >&2
    echo "  dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -qq
  VARNOCK_APT_UPDATED=1
  apt-get install -y -qq --no-install-recommends wine wine32:i386 >/dev/null
fi

ensure_packages cmake ninja-build g++
linux="${VARNOCK_LINUX_BINARY:-}"
if [ -z "$linux" ]; then
  configure_and_build "$VARNOCK_ROOT/build" -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=OFF >/dev/null
  linux="$VARNOCK_ROOT/build/varnock"
fi
"$VARNOCK_ROOT/scripts/build-windows.sh" i686
"$VARNOCK_ROOT/scripts/check-wine.sh" "${VARNOCK_WIN32_DIR:-$VARNOCK_ROOT/build-win32}/varnock.exe" "$linux"
