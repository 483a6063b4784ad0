# Shared by the entry points in this folder; sourced, not run.

VARNOCK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VARNOCK_JOBS="$(nproc 2>/dev/null || echo 2)"

# Installs the named Debian packages that are missing when run as root (one
# apt-get update per process); otherwise stops with a message naming them. A
# package whose triggers wait (another dpkg run, installing a manual page,
# has woken man-db's) is installed; apt waits for another run's lock.
VARNOCK_APT_UPDATED="${VARNOCK_APT_UPDATED:-0}"
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q -E '^install ok (installed|triggers-pending|triggers-awaited)$'; then
      missing+=("$pkg")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}  (or run this script as root)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  if [ "$VARNOCK_APT_UPDATED" -eq 0 ]; then
    echo "==> apt-get update" >&2
    # CI's lanes may install side by side: wait for dpkg's lock rather than fail.
    apt-get -o DPkg::Lock::Timeout=1200 update -qq >&2
    export VARNOCK_APT_UPDATED=1
  fi
  echo "==> apt-get install ${missing[*]}" >&2
  apt-get -o DPkg::Lock::Timeout=1200 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# new_temp NAME [-d]: a new temporary file (a folder with -d) in the variable
# NAME, removed when the script ends, as a Wine prefix that start_wine made is.
VARNOCK_TEMP_PATHS=()
new_temp() {
  local __temp
  __temp="$(mktemp ${2:+"$2"})"
  printf -v "$1" '%s' "$__temp"
  VARNOCK_TEMP_PATHS+=("$__temp")
}
trap 'stop_wine; rm -rf "${VARNOCK_TEMP_PATHS[@]}"' EXIT

# timed_suite COMMAND...: runs tests that time their engines. With
# VARNOCK_TIMED_LOCK naming a file, it waits for the file, holding it while
# they run, and runs them at the niceness VARNOCK_TIMED_NICE names (as root):
# so CI, whose builds run side by side, runs one such suite at a time, ahead
# of the compilers beside it.
timed_suite() {
  if [ -z "${VARNOCK_TIMED_LOCK:-}" ]; then
    "$@"
    return
  fi
  local raise=()
  if [[ "${VARNOCK_TIMED_NICE:-}" =~ ^-?[0-9]+$ ]] && [ "$(id -u)" -eq 0 ]; then
    raise=(nice -n "$((VARNOCK_TIMED_NICE - $(nice)))")
  fi
  flock "$VARNOCK_TIMED_LOCK" "${raise[@]}" "$@"
}

# Configures and builds one tree: configure_and_build DIR [cmake options...]
# The project's own sources are compiled with warnings as errors.
configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$VARNOCK_ROOT" -B "$dir" -G Ninja -DVARNOCK_WERROR=ON "$@" >/dev/null
  ninja -C "$dir" -j "$VARNOCK_JOBS"
}

# clang-format 14, under either of Debian's names.
find_clang_format() {
  local candidate
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null 2>&1 && "$candidate" --version | grep -q 'version 14\.'; then
      echo "$candidate"
      return 0
    fi
  done
  return 1
}

# The sources under the formatter's care.
formatted_sources() {
  local dir
  for dir in src tests fuzz microbench; do
    [ -d "$VARNOCK_ROOT/$dir" ] || continue
    find "$VARNOCK_ROOT/$dir" -type f \( -name '*.cpp' -o -name '*.h' \) -not -path '*/corpus/*'
  done | sort
}

# The version, from the project() line of CMakeLists.txt.
varnock_version() {
  sed -n 's/^project(Varnock VERSION \([0-9][0-9.]*\).*/\1/p' "$VARNOCK_ROOT/CMakeLists.txt"
}

# The node total of "varnock bench DEPTH" recorded in tests/bench_signature.txt.
recorded_bench_signature() {
  awk -v depth="$1" '$1 == depth { print $2 }' "$VARNOCK_ROOT/tests/bench_signature.txt"
}

# check_manual PAGE COMMAND...: the manual page PAGE (roff, gzipped or not)
# renders without a message from man or groff, and its list of command-line
# entries says, word for word, what COMMAND's help says. Prints what differs.
check_manual() {
  local page="$1" messages rendered usage
  shift
  messages="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
  if [ -n "$messages" ]; then
    echo "manual page $page: $messages"
    return 1
  fi
  # One paragraph a line (no filling, no hyphenation), spaces collapsed.
  rendered="$(LC_ALL=C MANWIDTH=2000 man -E ascii -l "$page" 2>/dev/null |
    sed -n '/^COMMAND-LINE ENTRIES$/,/^[A-Z]/{/^[A-Z]/d;p}' | tr -s ' \t\n' ' ' | sed 's/^ //; s/ $//')"
  usage="$("$@" help | tr -d '\r' | sed -n '/^Usage:$/,/^$/{/^Usage:$/d;p}' | tr -s ' \t\n' ' ' |
    sed 's/^ //; s/ $//')"
  if [ -z "$usage" ] || [ "$rendered" != "$usage" ]; then
    echo "manual page $page: its entries differ from '$* help':"
    diff <(tr ' ' '\n' <<<"$rendered") <(tr ' ' '\n' <<<"$usage") | head -10
    return 1
  fi
}

# The Wine loader for a Windows program: wine64 for x86-64, wine for 32-bit x86.
wine_loader_for() {
  local exe="$1" pe_offset machine loader
  # PE machine field at the PE header offset + 4: 8664 is x86-64, 014c is i386.
  pe_offset=$(od -An -tu4 -j60 -N4 "$exe" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe_offset + 4)) -N2 "$exe" | tr -d ' ')
  case "$machine" in
    8664) loader=/usr/lib/wine/wine64; [ -x "$loader" ] || loader=wine64 ;;
    014c) loader=/usr/lib/wine/wine; [ -x "$loader" ] || loader=wine ;;
    *) echo "$exe is not a Windows x86 program (machine $machine)" >&2; return 2 ;;
  esac
  echo "$loader"
}

# Starts Wine in a fresh temporary prefix with one wineserver for all runs;
# stop_wine ends it and removes the prefix. LOADER names the loader to boot with.
start_wine() {
  local loader="$1"
  WINE_PREFIX_ROOT="$(mktemp -d)"
  export WINEPREFIX="$WINE_PREFIX_ROOT/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  mkdir -p "$WINEPREFIX"
  wineserver -p
  # The first start lays out the prefix, which takes some seconds.
  "$loader" wineboot --init >/dev/null 2>&1 || true
}

stop_wine() {
  [ -n "${WINE_PREFIX_ROOT:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  rm -rf "$WINE_PREFIX_ROOT"
  WINE_PREFIX_ROOT=
}

# run_subcommand "$@": an entry point's dispatch. Runs cmd_SUBCOMMAND (dashes
# read as underscores) with the remaining arguments; help, --help or -h, also
# after the subcommand, print the entry's usage (its function usage); no
# subcommand or an unknown one prints the usage on standard error, status 2.
run_subcommand() {
  local sub="${1:-}" argument
  case "$sub" in
    help | --help | -h) usage; exit 0 ;;
    "") usage >&2; exit 2 ;;
  esac
  shift
  for argument in "$@"; do
    case "$argument" in --help | -h) usage; exit 0 ;; esac
  done
  if [[ ! "$sub" =~ ^[a-z0-9-]+$ ]] || ! declare -F "cmd_${sub//-/_}" >/dev/null; then
    echo "$(basename "$0"): unknown subcommand '$sub'" >&2
    usage >&2
    exit 2
  fi
  "cmd_${sub//-/_}" "$@"
}

# cap_perft_suite NODES IN OUT: writes a copy of a perft suite file for a time
# budget: each line keeps its counts from depth 1 up to the last depth whose
# count is at most NODES (depth 1 always). Depths are kept in order, since the
# k-th count of a line is tested at depth k.
cap_perft_suite() {
  if [ "$#" -ne 3 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
    echo "cap_perft_suite NODES IN OUT: bad arguments '$*'" >&2
    return 2
  fi
  # Fields split at ';': the FEN, then " Dk n " for each depth (no blank after the last).
  awk -F';' -v nodes="$1" '
    { sub(/\r$/, "") }
    NF < 2 { print "cap_perft_suite: line " NR " has no counts" > "/dev/stderr"; bad = 1; next }
    {
      line = $1
      for (i = 2; i <= NF; i++) {
        split($i, part, " ")
        if (i > 2 && part[2] + 0 > nodes + 0) break
        field = $i
        sub(/ +$/, "", field)
        line = line (i > 2 ? " " : "") ";" field
      }
      print line
    }
    END { exit bad }' "$2" >"$3"
}

# check_suite NAME COMMAND...: runs COMMAND (a movegentest run) from the
# repository root, prints its totals, and fails, naming the failed depths,
# unless every depth of every line passed.
check_suite() {
  local name="$1" out status=0 passed
  shift
  out="$(mktemp)"
  (cd "$VARNOCK_ROOT" && "$@") >"$out" || status=$?
  passed="$(sed -n 's/^Passed : \([0-9]*\)$/\1/p' "$out")"
  tail -5 "$out"
  if [ "$status" -eq 0 ] && grep -qx 'Failed : 0' "$out" && [ -n "$passed" ] && [ "$passed" -gt 0 ]; then
    echo "movegentest: all $passed depths of $name passed"
    rm -f "$out"
    return 0
  fi
  grep '^FAILED' "$out" >&2 || true
  echo "movegentest: $name FAILED (exit status $status, passed '$passed')" >&2
  rm -f "$out"
  return 1
}

KIWIPETE="r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"

# The ten positions of the speed measurements (timed searches, the peer comparison).
SPEED_POSITIONS=(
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

# ---- Output comparison ------------------------------------------------------
# run_comparisons runs the same checks on a reference program and on a
# candidate and compares what they print. Callers set REF (a command array for
# the Linux x86-64 build) and CAND (the candidate's command array, e.g. wine
# and an .exe). With COMPARE_REF_CACHE naming a folder, the reference's outputs
# are kept there and reused by later comparisons against the same reference;
# with CAND empty, only the reference runs, filling the folder (so that
# comparisons run side by side later only read it).

COMPARE_FAILURES=0

# Line ends aside (a Windows program may end lines with CR LF), clock
# readings aside, the largest table and thread count the build can have
# aside, the endgame-table options aside (the WebAssembly build and programs
# older than them have none), and the lines of MultiPV, UCI_Chess960,
# UCI_LimitStrength, UCI_Elo, UCI_AnalyseMode, UCI_ShowWDL and Debug Log File
# aside (so that builds from before those options compare too; their defaults
# change nothing else, whatever UCI_Elo says), the outputs must be the same.
normalize() {
  tr -d '\r' | sed -E -e '/^option name (Syzygy(Path|ProbeDepth|50MoveRule|ProbeLimit)|MultiPV) /d' \
    -e '/^option name UCI_Chess960 type check default false$/d' \
    -e '/^option name UCI_LimitStrength type check default false$/d' -e '/^option name UCI_Elo type spin /d' \
    -e '/^option name UCI_AnalyseMode type check default false$/d' \
    -e '/^option name Debug Log File type string default <empty>$/d' \
    -e '/^option name UCI_ShowWDL type check default false$/d' \
    -e 's/\b(time|nps) [0-9]+/\1 _/g' \
    -e 's/^(option name (Hash|Threads) type spin default [0-9]+ min [0-9]+ max) [0-9]+$/\1 _/' \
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
  normalize <"$dir/ref.raw" >"$dir/ref.out"
  if [ "${#CAND[@]}" -eq 0 ]; then
    if grep -q -E "$must" "$dir/ref.out"; then
      echo "  $name: the reference's output kept ($(wc -l <"$dir/ref.out") lines, exit status $ref_status)"
    else
      echo "  $name: FAILED: the reference output lacks /$must/ (status $ref_status):" >&2
      head -20 "$dir/ref.out" "$dir/ref.err" >&2
      COMPARE_FAILURES=$((COMPARE_FAILURES + 1))
    fi
    return 0
  fi
  "${CAND[@]}" "$@" <"$input" >"$dir/cand.raw" 2>"$dir/cand.err" || cand_status=$?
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
setoption name UCI_Elo value 800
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
