#!/usr/bin/env bash
# Compares Varnock's speed with Debian's glaurung and stockfish on one core:
# search nodes per second at a fixed depth on ten positions (against glaurung),
# perft 6 from the start and perft 5 of kiwipete (against stockfish's perft).
# The programs run one after the other, alternating, PAIRS times; each pair
# gives a ratio, and the median ratio is reported. Times are whole-process
# CPU seconds (user + system) from /usr/bin/time.
#   compare-speed.sh [VARNOCK [PAIRS [CPU [DEPTH]]]]
#     (default build/varnock, 5 pairs, CPU 12, depth 11)
# Needs the Debian packages glaurung, stockfish and time.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

VARNOCK="$(realpath "${1:-$VARNOCK_ROOT/build/varnock}")"
PAIRS="${2:-5}"
CPU="${3:-12}"
DEPTH="${4:-11}"
GLAURUNG=/usr/games/glaurung
STOCKFISH=/usr/games/stockfish
for program in "$VARNOCK" "$GLAURUNG" "$STOCKFISH" /usr/bin/time; do
  [ -x "$program" ] || { echo "compare-speed: $program is missing" >&2; exit 1; }
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

KIWIPETE="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

# cpu_seconds FILE: user + system seconds that /usr/bin/time wrote to FILE
# (its last line; a first one may report the exit status).
cpu_seconds() { tail -n 1 "$1" | awk '{ printf "%.3f", $1 + $2 }'; }

# search_run ENGINE SETUP...: searches every position to DEPTH in one process,
# waiting for each answer before the next position (glaurung reads its input
# while it searches). Prints "NODES SECONDS": the sum of each search's last
# reported node count, and the process's CPU time.
search_run() {
  local engine="$1" line nodes total=0 position
  shift
  coproc ENGINE { /usr/bin/time -f '%U %S' -o "$WORK/time" taskset -c "$CPU" "$engine"; }
  local to="${ENGINE[1]}" from="${ENGINE[0]}"
  { echo uci; printf '%s\n' "$@"; echo isready; } >&"$to"
  while read -r line <&"$from"; do [ "$line" = readyok ] && break; done
  for position in "${SPEED_POSITIONS[@]}"; do
    printf 'ucinewgame\nposition fen %s\ngo depth %s\n' "$position" "$DEPTH" >&"$to"
    nodes=0
    while read -r line <&"$from"; do
      case "$line" in
        bestmove*) break ;;
        info*" nodes "*) nodes="$(sed -E 's/.* nodes ([0-9]+).*/\1/' <<<"$line")" ;;
      esac
    done
    total=$((total + nodes))
  done
  echo quit >&"$to"
  wait "$ENGINE_PID" 2>/dev/null || true
  echo "$total $(cpu_seconds "$WORK/time")"
}

# timed_run INPUT_FILE COMMAND...: the CPU seconds of one run.
timed_run() {
  local input="$1"
  shift
  /usr/bin/time -f '%U %S' -o "$WORK/time" taskset -c "$CPU" "$@" <"$input" >/dev/null
  cpu_seconds "$WORK/time"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$WORK/empty"
printf 'position startpos\ngo perft 6\nquit\n' >"$WORK/sf-start"
printf 'position fen %s\ngo perft 5\nquit\n' "$KIWIPETE" >"$WORK/sf-kiwipete"

echo "compare-speed: $VARNOCK, $PAIRS pairs on processor $CPU, search depth $DEPTH"
search_ratios=() start_ratios=() kiwi_ratios=()
for pair in $(seq 1 "$PAIRS"); do
  read -r vn vs < <(search_run "$VARNOCK")
  read -r gn gs < <(search_run "$GLAURUNG" "setoption name Threads value 1" "setoption name OwnBook value false" \
    "setoption name Hash value 128")
  vr="$(awk -v n="$vn" -v s="$vs" 'BEGIN { printf "%.0f", n / s }')"
  gr="$(awk -v n="$gn" -v s="$gs" 'BEGIN { printf "%.0f", n / s }')"
  search_ratios+=("$(awk -v a="$vr" -v b="$gr" 'BEGIN { printf "%.3f", a / b }')")
  echo "  pair $pair search: Varnock $vn nodes in $vs s ($vr/s), glaurung $gn nodes in $gs s ($gr/s): ${search_ratios[-1]}"

  vt="$(timed_run "$WORK/empty" "$VARNOCK" perft 6)"
  st="$(timed_run "$WORK/sf-start" "$STOCKFISH")"
  start_ratios+=("$(awk -v a="$vt" -v b="$st" 'BEGIN { printf "%.3f", b / a }')")
  echo "  pair $pair perft 6 start: Varnock $vt s, stockfish $st s: ${start_ratios[-1]} of its speed"

  vt="$(timed_run "$WORK/empty" "$VARNOCK" perft 5 "$KIWIPETE")"
  st="$(timed_run "$WORK/sf-kiwipete" "$STOCKFISH")"
  kiwi_ratios+=("$(awk -v a="$vt" -v b="$st" 'BEGIN { printf "%.3f", b / a }')")
  echo "  pair $pair perft 5 kiwipete: Varnock $vt s, stockfish $st s: ${kiwi_ratios[-1]} of its speed"
done
echo "median search nodes per second, Varnock / glaurung: $(printf '%s\n' "${search_ratios[@]}" | median) (target 2.0)"
echo "median perft 6 start speed, Varnock / stockfish:    $(printf '%s\n' "${start_ratios[@]}" | median) (target 0.40)"
echo "median perft 5 kiwipete speed, Varnock / stockfish: $(printf '%s\n' "${kiwi_ratios[@]}" | median) (target 0.30)"
