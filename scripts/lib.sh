# Shared by the scripts in this folder; sourced, not run.

VARNOCK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VARNOCK_JOBS="$(nproc 2>/dev/null || echo 2)"

# Installs the named Debian packages that are missing when run as root (one
# apt-get update per process); otherwise stops with a message naming them.
VARNOCK_APT_UPDATED="${VARNOCK_APT_UPDATED:-0}"
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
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
    apt-get update -qq >&2
    export VARNOCK_APT_UPDATED=1
  fi
  echo "==> apt-get install ${missing[*]}" >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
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
  for dir in src tests fuzz bench; do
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
