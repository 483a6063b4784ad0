#!/usr/bin/env bash
# Checks "cmake --install" of a build into a scratch prefix: bin/varnock, its
# manual page in share/man/man1 (rendering without a message and listing the
# entries as 'varnock help' does), the perft suites in share/varnock
# (movegentest finds perfttests.txt there from any working directory) and
# README.md, LICENSE, copyright and changelog.gz in share/doc/varnock.
#   check-install.sh [BUILD_DIR]   (default build/)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

build="$(realpath "${1:-$VARNOCK_ROOT/build}")"
ensure_packages man-db
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
status=0
for file in bin/varnock share/man/man1/varnock.1.gz share/varnock/perfttests.txt share/varnock/perftsuite-public.txt \
  share/doc/varnock/README.md share/doc/varnock/LICENSE share/doc/varnock/copyright share/doc/varnock/changelog.gz; do
  [ -f "$prefix/$file" ] || { echo "check-install: no $file" >&2; status=1; }
done
[ "$status" -eq 0 ] || exit 1
check_manual "$prefix/share/man/man1/varnock.1.gz" "$prefix/bin/varnock" >&2 || exit 1
# The suite's first lines only: the whole suite takes minutes.
first="$(cd / && "$prefix/bin/varnock" movegentest 2>&1 | head -2)" || true
if [[ "$first" != "Varnock $(varnock_version) movegentest: $prefix/share/varnock/perfttests.txt"$'\n'PASSED* ]]; then
  echo "check-install: movegentest in the installed tree: $first" >&2
  exit 1
fi
echo "check-install: bin/varnock, share/man/man1/varnock.1.gz (renders cleanly, lists the entries of 'varnock help')," \
  "share/varnock/ (perfttests.txt found by movegentest), share/doc/varnock/{README.md,LICENSE,copyright,changelog.gz}"
