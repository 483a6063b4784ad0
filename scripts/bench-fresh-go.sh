#!/usr/bin/env bash
# How late a freshly started engine answers a search on a nearly spent clock:
# starts RUNS engines one after another; each gets "uci" and "isready" (its
# start-up ends with "readyok"), then "position startpos" and
# "go wtime MS btime MS". The time from writing the go line to reading
# "bestmove" is taken for each; the report gives the median and the maximum,
# and how many answers came later than the search's hard limit (a thirtieth of
# the clock) plus SLACK ms.
#   bench-fresh-go.sh [VARNOCK [RUNS [MS [SLACK]]]]   (default build/varnock, 300 runs, 300 ms, 5 ms)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

VARNOCK="${1:-$VARNOCK_ROOT/build/varnock}"
RUNS="${2:-300}"
MS="${3:-300}"
SLACK="${4:-5}"
[ -x "$VARNOCK" ] || { echo "bench-fresh-go: no program at $VARNOCK" >&2; exit 2; }

# The engine's hard limit for a clock without increment or moves to go.
LIMIT=$(awk -v ms="$MS" 'BEGIN { printf "%.3f", ms / 30 }')

# Microseconds from bash's own clock, without starting a process.
now_us() {
  local t=$EPOCHREALTIME
  echo $((10#${t%.*} * 1000000 + 10#${t#*.}))
}

times=()
for ((run = 0; run < RUNS; run++)); do
  coproc ENGINE { exec "$VARNOCK" 2>/dev/null; }
  printf 'uci\nisready\n' >&"${ENGINE[1]}"
  while IFS= read -r line <&"${ENGINE[0]}"; do [ "$line" = readyok ] && break; done
  printf 'position startpos\n' >&"${ENGINE[1]}"
  start=$(now_us)
  printf 'go wtime %s btime %s\n' "$MS" "$MS" >&"${ENGINE[1]}"
  answered=""
  while IFS= read -r line <&"${ENGINE[0]}"; do
    if [[ $line == bestmove* ]]; then
      answered=$(now_us)
      break
    fi
  done
  [ -n "$answered" ] || { echo "bench-fresh-go: run $run gave no bestmove" >&2; exit 1; }
  times+=($((answered - start)))
  printf 'quit\n' >&"${ENGINE[1]}"
  wait "$ENGINE_PID" 2>/dev/null || true
done

printf '%s\n' "${times[@]}" | sort -n | awk -v limit="$LIMIT" -v slack="$SLACK" -v ms="$MS" \
  -v program="$VARNOCK" '
  { t[NR] = $1 / 1000; if (t[NR] > limit + slack) late++ }
  END {
    printf "%s: %d fresh engines, go wtime %d btime %d (hard limit %.1f ms)\n", program, NR, ms, ms, limit
    printf "go to bestmove: median %.1f ms, 90th percentile %.1f ms, max %.1f ms\n", t[int((NR + 1) / 2)],
           t[int(NR * 0.9 + 0.5)], t[NR]
    printf "later than the hard limit + %d ms: %d of %d\n", slack, late, NR
  }'
