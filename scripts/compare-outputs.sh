# Sourced: runs the same checks on a reference program and on a candidate and
# compares what they print. Callers set REF (a command array for the Linux
# x86-64 build) and CAND (the candidate's command array, e.g. wine and an .exe).
# With COMPARE_REF_CACHE naming a folder, the reference's outputs are kept
# there and reused by later comparisons against the same reference.

KIWIPETE="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"
COMPARE_FAILURES=0

# Line ends aside (a Windows program may end lines with CR LF), clock
# readings aside and the largest table the build can address aside, the
# outputs must be the same.
normalize() {
  tr -d '\r' | sed -E -e 's/\b(time|nps) [0-9]+/\1 _/g' \
    -e 's/^(option name Hash type spin default [0-9]+ min [0-9]+ max) [0-9]+$/\1 _/' \
    -e 's/^([^:]*([Tt]ime|[Nn]ps|[Ss]peed|[Ss]econd|MNPS)[^:]*): *[0-9.]+.*$/\1: _/'
}

# run_both NAME STDIN_FILE ARGS...: runs both programs, checks their statuses
# and outputs agree and that the output has what MUST (a grep pattern) names.
run_both() {
  local name="$1" input="$2" must="$3"
  shift 3
  local dir="$COMPARE_WORK/$name" ref_status=0 cand_status=0
  mkdir -p "$dir"
  local cache="${COMPARE_REF_CACHE:+$COMPARE_REF_CACHE/$name}"
  if [ -n "$cache" ] && [ -f "$cache/ref.status" ]; then
    cp "$cache/ref.raw" "$cache/ref.err" "$dir/"
    ref_status="$(cat "$cache/ref.status")"
  else
    "${REF[@]}" "$@" <"$input" >"$dir/ref.raw" 2>"$dir/ref.err" || ref_status=$?
    if [ -n "$cache" ]; then
      mkdir -p "$cache"
      cp "$dir/ref.raw" "$dir/ref.err" "$cache/"
      echo "$ref_status" >"$cache/ref.status"
    fi
  fi
  "${CAND[@]}" "$@" <"$input" >"$dir/cand.raw" 2>"$dir/cand.err" || cand_status=$?
  normalize <"$dir/ref.raw" >"$dir/ref.out"
  normalize <"$dir/cand.raw" >"$dir/cand.out"
  if ! grep -q -E "$must" "$dir/ref.out"; then
    echo "  $name: FAILED: the reference output lacks /$must/ (status $ref_status):" >&2
    head -20 "$dir/ref.out" "$dir/ref.err" >&2
    COMPARE_FAILURES=$((COMPARE_FAILURES + 1))
  elif ! cmp -s "$dir/ref.out" "$dir/cand.out"; then
    echo "  $name: FAILED: outputs differ (reference < > candidate):" >&2
    diff "$dir/ref.out" "$dir/cand.out" | head -40 >&2
    head -5 "$dir/cand.err" >&2
    COMPARE_FAILURES=$((COMPARE_FAILURES + 1))
  elif [ "$ref_status" -ne "$cand_status" ]; then
    echo "  $name: FAILED: exit status $cand_status, reference $ref_status" >&2
    COMPARE_FAILURES=$((COMPARE_FAILURES + 1))
  else
    local nodes
    nodes="$(sed -n 's/^Nodes searched *: *\([0-9][0-9]*\)$/\1/p' "$dir/ref.out" | tail -1)"
    echo "  $name: same output ($(wc -l <"$dir/ref.out") lines, exit status $ref_status${nodes:+, $nodes nodes})"
  fi
}

run_comparisons() {
  COMPARE_WORK="$(mktemp -d)"
  local session="$COMPARE_WORK/session.in" empty="$COMPARE_WORK/empty.in"
  : >"$empty"
  # No isready or quit behind a go: the engine hears them during the search
  # (quit would cut it), so the end of input ends the session.
  cat >"$session" <<SESSION
uci
isready
position startpos moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6
go depth ${SESSION_DEPTH:-7}
ucinewgame
position fen $KIWIPETE moves e1g1
go depth ${SESSION_DEPTH:-7}
SESSION
  run_both protocol "$session" '^bestmove '
  run_both perft-startpos "$empty" '^Nodes searched: 197281$' perft 4
  run_both perft-kiwipete "$empty" '^Nodes searched: 4085603$' perft 4 "$KIWIPETE"
  run_both eval-kiwipete "$empty" '^Evaluation: -?[0-9]+$' eval "$KIWIPETE"
  run_both eval-endgame "$empty" '^Evaluation: -?[0-9]+$' eval "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 b - - 0 1"
  run_both bench "$empty" '^Nodes searched *: *[1-9][0-9]*$' bench ${BENCH_DEPTH:-}
  rm -rf "$COMPARE_WORK"
  return "$COMPARE_FAILURES"
}
