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
POSITIONS=(
  "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"
  "r1bqkbnr/pppp1ppp/2n5/1B2p3/4P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3"
  "rnbqk2r/pppp1ppp/4pn2/8/1bPP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 2 4"
  "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
  "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 8"
  "r2q1rk1/pp1nbppp/2p1pn2/3p1b2/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 3 10"
  "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2N2B2/PPP3PP/R2Q1R1K w - - 0 14"
  "r1bqr1k1/pp3pbp/2pp1np1/4n3/2PNP3/2N1BP2/PP1QB1PP/R4RK1 w - - 3 12"
  "2r3k1/pp3ppp/8/3p4/3P4/8/PP3PPP/2R3K1 w - - 0 1"
  "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"
)
{
  echo uci
  for position in "${POSITIONS[@]}"; do
    printf 'ucinewgame\nposition fen %s\ngo movetime %s\n' "$position" "$MS"
  done
  echo quit
} | taskset -c "$CPU" "$VARNOCK" | awk '
  /^info depth/ { for (i = 1; i < NF; i++) { if ($i == "time") t = $(i + 1); if ($i == "nodes") n = $(i + 1) } }
  /^bestmove/ { nodes += n; ms += t; searches++ }
  END { printf "%d timed searches: %d nodes in %d ms of finished iterations, %.0f nodes per second\n",
               searches, nodes, ms, (ms > 0 ? nodes * 1000 / ms : 0) }'
