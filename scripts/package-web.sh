#!/usr/bin/env bash
# Packs the built page for any static host: dist/varnock-V-web.zip with one
# folder, varnock-V-web/, holding the site (index.html at its top), built afresh in
# build-release/web (V: the version of CMakeLists.txt). scripts/release.sh runs
# it as its web artefact.   package-web.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

ensure_packages zip
version="$(varnock_version)"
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
# Fixed times and a sorted list: the same page packs to the same bytes.
(cd "$stage" && find "$name" -exec touch -d '2000-01-01 00:00:00 UTC' {} + &&
  find "$name" -type f | LC_ALL=C sort | zip -X -q "$zipfile" -@)
echo "release: dist/$name.zip ($(stat -c %s "$zipfile") bytes)"
