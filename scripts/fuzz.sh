#!/usr/bin/env bash
# Builds the libFuzzer target with clang-14 (ASan + UBSan, assertions on) in
# build-fuzz/ and runs it for SECONDS (default 60) on one core.
#
# The corpus it grows is kept in fuzz/grown-corpus/ (ignored by git; set
# VARNOCK_FUZZ_CORPUS to move it) and reused by the next run, together with
# the seeds in fuzz/corpus/, which stay as they are. Inputs slower than
# VARNOCK_FUZZ_SLOW seconds (default 2) are reported as slow, not as failures;
# an input that runs past the timeout (VARNOCK_FUZZ_TIMEOUT, default 30 s) is a
# hang and fails the run. A failing input is left in build-fuzz/artifacts/
# and replayed under a time limit with the engine's own diagnostics shown.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

SECONDS_TO_RUN="${1:-60}"
SLOW="${VARNOCK_FUZZ_SLOW:-2}"
TIMEOUT="${VARNOCK_FUZZ_TIMEOUT:-30}"
ensure_packages cmake ninja-build clang-14 libclang-rt-14-dev
BUILD="${VARNOCK_BUILD_DIR:-$VARNOCK_ROOT/build-fuzz}"
CORPUS="${VARNOCK_FUZZ_CORPUS:-$VARNOCK_ROOT/fuzz/grown-corpus}"
configure_and_build "$BUILD" -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DVARNOCK_TESTS=OFF -DVARNOCK_FUZZ=ON

mkdir -p "$CORPUS" "$BUILD/artifacts"
rm -f "$BUILD"/artifacts/*
before=$(find "$CORPUS" -type f | wc -l)
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# The engine's replies and diagnostics would drown libFuzzer's report, so the
# target's stdout and stderr are closed (sanitizer reports still come through).
status=0
"$BUILD/varnock_fuzz" -max_total_time="$SECONDS_TO_RUN" -timeout="$TIMEOUT" -report_slow_units="$SLOW" \
  -rss_limit_mb=4096 -max_len=4096 -close_fd_mask=3 -print_final_stats=1 \
  -dict="$VARNOCK_ROOT/fuzz/uci.dict" -artifact_prefix="$BUILD/artifacts/" \
  "$CORPUS" "$VARNOCK_ROOT/fuzz/corpus" || status=$?
echo "fuzz: corpus $CORPUS: $before inputs before, $(find "$CORPUS" -type f | wc -l) after"

slow=0
for unit in "$BUILD"/artifacts/slow-unit-*; do
  [ -f "$unit" ] || continue
  slow=$((slow + 1))
  echo "fuzz: slow input (over $SLOW s, not a failure): $unit"
done

if [ "$status" -ne 0 ]; then
  for artifact in "$BUILD"/artifacts/*; do
    [ -f "$artifact" ] || continue
    case "$(basename "$artifact")" in slow-unit-*) continue ;; esac
    echo "==> fuzz: failing input $artifact:" >&2
    od -c "$artifact" | head -40 >&2
    echo "==> fuzz: replay (limit $((TIMEOUT * 2)) s) with the engine's output:" >&2
    timeout --kill-after=5 "$((TIMEOUT * 2))" "$BUILD/varnock_fuzz" -timeout="$TIMEOUT" "$artifact" >&2 ||
      echo "==> fuzz: replay ended with status $?" >&2
  done
  echo "fuzz: FAILED (status $status)" >&2
  exit "$status"
fi
echo "fuzz: no failure in ${SECONDS_TO_RUN} s ($slow slow inputs)"
