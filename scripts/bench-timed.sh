#!/usr/bin/env bash
# The node rate of timed searches, which bench (fixed depth) does not show:
# searches ten positions with "go movetime MS" in one session and divides the
# nodes of each search's last finished iteration by that iteration's time, as
# the engine reports them.
#   bench-timed.sh [VARNOCK [MS [CPU]]]   (default build/varnock, 1000 ms, CPU 12)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

VARNOCK="${1:-$VARNOCK_ROOT/build/varnock}"
MS="${2:-1000}"
CPU="${3:-12}"
{
  echo uci
  for position in "${SPEED_POSITIONS[@]}"; do
    printf 'ucinewgame\nposition fen %s\ngo movetime %s\n' "$position" "$MS"
  done
  # No quit: it would cut the search it arrives in; the input's end waits for the last.
} | taskset -c "$CPU" "$VARNOCK" | awk '
  /^info depth/ { for (i = 1; i < NF; i++) { if ($i == "time") t = $(i + 1); if ($i == "nodes") n = $(i + 1) } }
  /^bestmove/ { nodes += n; ms += t; searches++ }
  END { printf "%d timed searches: %d nodes in %d ms of finished iterations, %.0f nodes per second\n",
               searches, nodes, ms, (ms > 0 ? nodes * 1000 / ms : 0) }'
