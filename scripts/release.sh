#!/usr/bin/env bash
# Builds the release set from scratch into dist/ (V: the version of CMakeLists.txt):
#   varnock-V-linux-x86-64.tar.gz         Linux, any x86-64 processor
#   varnock-V-linux-x86-64-avx2.tar.gz    Linux, x86-64 with AVX2 and BMI2 (faster where it runs)
#   varnock-V-linux-i686.tar.gz           Linux, 32-bit x86
#   varnock-V-windows-x86-64.zip          Windows, any x86-64 processor
#   varnock-V-windows-x86-64-avx2.zip     Windows, x86-64 with AVX2 and BMI2
#   varnock-V-windows-i686.zip            Windows, 32-bit x86
#   varnock_V_amd64.deb                   the first one as a Debian package (/usr/bin/varnock),
#                                         linked against Debian's C and C++ libraries
#   varnock-V-web.zip                     the web page with the WebAssembly engine, for any static host
#   SHA256SUMS
# Each program archive holds one folder, varnock-V-SYSTEM, with the program,
# README.md, LICENSE and the perft suites. The programs are Release builds for
# the named processor level (not -march=native), statically linked. The web
# archive holds one folder, varnock-V-web, with the page (index.html at its top).
#   release.sh [ARTEFACT...]   builds only those (names below), e.g. release.sh linux-x86-64 deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# One function per artefact, artefact_<name with _ for ->; to add one, add its
# name here and its function below.
ARTEFACTS=(linux-x86-64 linux-x86-64-avx2 linux-i686 windows-x86-64 windows-x86-64-avx2 windows-i686 deb web)

VERSION="$(varnock_version)"
DIST="$VARNOCK_ROOT/dist"
WORK="$VARNOCK_ROOT/build-release"

# The processor level of the -avx2 builds: x86-64-v3 (AVX2, BMI1/2, FMA,
# POPCNT...), as Intel since Haswell (2013) and AMD since Excavator (2015) have it.
AVX2_ARCH=x86-64-v3

# build_program NAME CMAKE_OPTIONS...: a fresh Release build of the program
# alone in build-release/NAME, laid out flat for an archive.
build_program() {
  local name="$1"
  shift
  rm -rf "${WORK:?}/$name"
  configure_and_build "$WORK/$name" -DCMAKE_BUILD_TYPE=Release -DVARNOCK_TESTS=OFF -DVARNOCK_PORTABLE=ON \
    -DVARNOCK_INSTALL_FLAT=ON "$@" >&2
}

# pack NAME GENERATOR: runs CPack in build-release/NAME and moves the package to dist/.
pack() {
  local dir="$WORK/$1" file
  rm -rf "$dir/packages"
  (cd "$dir" && cpack -G "$2" -B "$dir/packages" >/dev/null)
  for file in "$dir/packages"/*.tar.gz "$dir/packages"/*.zip "$dir/packages"/*.deb; do
    [ -f "$file" ] || continue
    mv "$file" "$DIST/"
    echo "release: dist/$(basename "$file")"
  done
}

# The Linux programs are run once to see that they report the version they are
# packed under.
check_version() {
  local program="$1" line
  line="$("$program" --version | head -1)"
  [ "$line" = "Varnock $VERSION" ] || { echo "release: $program says '$line'" >&2; exit 1; }
}

artefact_linux_x86_64() {
  build_program linux-x86-64 -DVARNOCK_STATIC=ON
  check_version "$WORK/linux-x86-64/varnock"
  pack linux-x86-64 TGZ
}

artefact_linux_x86_64_avx2() {
  build_program linux-x86-64-avx2 -DVARNOCK_STATIC=ON -DVARNOCK_ARCH="$AVX2_ARCH" -DVARNOCK_PACKAGE_VARIANT=avx2
  pack linux-x86-64-avx2 TGZ
}

artefact_linux_i686() {
  build_program linux-i686 -DCMAKE_TOOLCHAIN_FILE="$VARNOCK_ROOT/cmake/linux-i686.cmake" -DVARNOCK_STATIC=ON
  check_version "$WORK/linux-i686/varnock"
  pack linux-i686 TGZ
}

artefact_windows_x86_64() {
  build_program windows-x86-64 -DCMAKE_TOOLCHAIN_FILE="$VARNOCK_ROOT/cmake/mingw-x86_64.cmake"
  pack windows-x86-64 ZIP
}

artefact_windows_x86_64_avx2() {
  build_program windows-x86-64-avx2 -DCMAKE_TOOLCHAIN_FILE="$VARNOCK_ROOT/cmake/mingw-x86_64.cmake" \
    -DVARNOCK_ARCH="$AVX2_ARCH" -DVARNOCK_PACKAGE_VARIANT=avx2
  pack windows-x86-64-avx2 ZIP
}

artefact_windows_i686() {
  build_program windows-i686 -DCMAKE_TOOLCHAIN_FILE="$VARNOCK_ROOT/cmake/mingw-i686.cmake"
  pack windows-i686 ZIP
}

# The baseline Linux x86-64 program again, installed the Debian way (bin/,
# its manual page, share/varnock, share/doc/varnock with copyright and
# changelog, under /usr) and linked against the system's C and C++ libraries,
# as Debian links its programs: dpkg-shlibdeps computes its dependencies.
artefact_deb() {
  build_program deb -DVARNOCK_INSTALL_FLAT=OFF
  check_version "$WORK/deb/varnock"
  pack deb DEB
}

# The page as scripts/build-web.sh builds it, engine included, built afresh in
# build-release/web and zipped by the script that packs it by hand too.
artefact_web() {
  "$VARNOCK_ROOT/scripts/package-web.sh"
}

wanted=("$@")
[ "${#wanted[@]}" -eq 0 ] && wanted=("${ARTEFACTS[@]}")
packages=(cmake ninja-build)
for artefact in "${wanted[@]}"; do
  case " ${ARTEFACTS[*]} " in
    *" $artefact "*) ;;
    *) echo "release: unknown artefact '$artefact' (one of: ${ARTEFACTS[*]})" >&2; exit 2 ;;
  esac
  case "$artefact" in
    linux-x86-64*) packages+=(g++) ;;
    deb) packages+=(g++ dpkg-dev) ;;
    linux-i686) packages+=(g++ g++-multilib) ;;
    windows-x86-64*) packages+=(g++-mingw-w64-x86-64-posix) ;;
    windows-i686) packages+=(g++-mingw-w64-i686-posix) ;;
    web) packages+=(emscripten zip) ;;
  esac
done
ensure_packages "${packages[@]}"

if git -C "$VARNOCK_ROOT" status --porcelain 2>/dev/null | grep -q .; then
  echo "release: note: the working tree has uncommitted changes; they go into this release" >&2
fi
echo "release: Varnock $VERSION: ${wanted[*]}"
rm -rf "$DIST" "$WORK"
mkdir -p "$DIST"
for artefact in "${wanted[@]}"; do
  "artefact_${artefact//-/_}"
done
(cd "$DIST" && sha256sum -- * >"$WORK/SHA256SUMS") && mv "$WORK/SHA256SUMS" "$DIST/SHA256SUMS"
echo "release: dist/SHA256SUMS"
ls -l "$DIST"
