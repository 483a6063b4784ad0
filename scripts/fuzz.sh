#!/usr/bin/env bash
# Builds the libFuzzer target with clang-14 (ASan + UBSan, assertions on) in
# build-fuzz/ and runs it for SECONDS (default 60) from the seed corpus in
# fuzz/corpus/. New inputs go to a temporary folder; the seeds stay as they are.
# A crash leaves its input in build-fuzz/artifacts/ and is replayed with the
# engine's own diagnostics shown.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

SECONDS_TO_RUN="${1:-60}"
ensure_packages cmake ninja-build clang-14 libclang-rt-14-dev
BUILD="${VARNOCK_BUILD_DIR:-$VARNOCK_ROOT/build-fuzz}"
configure_and_build "$BUILD" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DVARNOCK_TESTS=OFF -DVARNOCK_FUZZ=ON

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$BUILD/artifacts"
rm -f "$BUILD"/artifacts/*
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The engine's replies and diagnostics would drown libFuzzer's report, so the
# target's stdout and stderr are closed (sanitizer reports still come through).
status=0
"$BUILD/varnock_fuzz" -max_total_time="$SECONDS_TO_RUN" -timeout=25 -rss_limit_mb=4096 \
  -max_len=4096 -close_fd_mask=3 -print_final_stats=1 \
  -dict="$VARNOCK_ROOT/fuzz/uci.dict" -artifact_prefix="$BUILD/artifacts/" \
  "$work" "$VARNOCK_ROOT/fuzz/corpus" || status=$?
if [ "$status" -ne 0 ]; then
  for artifact in "$BUILD"/artifacts/*; do
    [ -f "$artifact" ] || continue
    echo "==> fuzz: failing input $artifact (as C string):" >&2
    od -c "$artifact" | head -40 >&2
    echo "==> fuzz: replay with the engine's output:" >&2
    "$BUILD/varnock_fuzz" "$artifact" >&2 || true
  done
  echo "fuzz: FAILED (status $status)" >&2
  exit "$status"
fi
echo "fuzz: no failure in ${SECONDS_TO_RUN} s"
