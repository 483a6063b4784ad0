#!/usr/bin/env bash
# Cross-compiles the Windows console programs with Debian's mingw-w64 -posix
# compilers: build-win64/varnock.exe (x86-64) and build-win32/varnock.exe
# (32-bit x86), statically linked. Arguments pick targets: x86_64, i686
# (default both).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

targets=("$@")
[ "${#targets[@]}" -eq 0 ] && targets=(x86_64 i686)
packages=(cmake ninja-build)
for target in "${targets[@]}"; do
  case "$target" in
    x86_64) packages+=(g++-mingw-w64-x86-64-posix) ;;
    i686) packages+=(g++-mingw-w64-i686-posix) ;;
    *) echo "build-windows: unknown target '$target' (x86_64 or i686)" >&2; exit 2 ;;
  esac
done
ensure_packages "${packages[@]}"

for target in "${targets[@]}"; do
  case "$target" in
    x86_64) dir="${VARNOCK_WIN64_DIR:-$VARNOCK_ROOT/build-win64}" ;;
    i686) dir="${VARNOCK_WIN32_DIR:-$VARNOCK_ROOT/build-win32}" ;;
  esac
  configure_and_build "$dir" -DCMAKE_TOOLCHAIN_FILE="$VARNOCK_ROOT/cmake/mingw-$target.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=OFF
  # Statically linked: nothing but Windows' own DLLs may be imported.
  imports="$("$target-w64-mingw32-objdump" -p "$dir/varnock.exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')"
  unexpected="$(echo "$imports" | grep -v -E '^(kernel32|msvcrt|ucrtbase|api-ms-win-.*|advapi32|user32|ws2_32)\.dll$' || true)"
  if [ -n "$unexpected" ]; then
    echo "build-windows: $dir/varnock.exe needs DLLs beside Windows: $unexpected" >&2
    exit 1
  fi
  echo "build-windows: $dir/varnock.exe ($(echo $imports | tr '\n' ' '))"
done
