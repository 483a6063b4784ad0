#!/usr/bin/env bash
# Packs the built page for any static host: dist/varnock-V-web.zip with one
# folder, varnock-V-web/, holding the site (index.html first), built afresh
# (V: the version of CMakeLists.txt, or dev without one).   package-web.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages zip
if declare -F varnock_version >/dev/null; then
  version="$(varnock_version)"
else
  version="$(sed -n 's/^project(Varnock VERSION \([0-9][0-9.]*\).*/\1/p' "$VARNOCK_ROOT/CMakeLists.txt")"
fi
# Before the project names a version, the archive is named a development one.
version="${version:-dev}"

build="$VARNOCK_ROOT/build-release/web"
rm -rf "$build"
VARNOCK_WEB_BUILD_DIR="$build" "$VARNOCK_ROOT/scripts/build-web.sh" >&2
name="varnock-$version-web"
stage="$build/package"
mkdir -p "$stage"
cp -r "$build/site" "$stage/$name"
mkdir -p "$VARNOCK_ROOT/dist"
zipfile="$VARNOCK_ROOT/dist/$name.zip"
rm -f "$zipfile"
(cd "$stage" && find "$name" -exec touch -d '2000-01-01 00:00:00 UTC' {} + &&
  find "$name" -type f | LC_ALL=C sort | zip -X -q "$zipfile" -@)
echo "release: dist/$name.zip ($(stat -c %s "$zipfile") bytes)"
