#!/usr/bin/env bash
# Checks the release set that scripts/release.sh wrote:
#   check-release.sh [DIST] [BENCH_DEPTH]   (default dist/ and depth 6)
# The checksums must match; each archive must unpack to its one folder with
# the program, README.md, LICENSE and the perft suites; each program must report
# the version, print its help, run bench with the node total recorded in
# tests/bench_signature.txt, answer uci through pipes with nothing on standard
# error and find the suite beside itself. The Windows x86-64 programs run under
# Wine (the 32-bit ones too when wine32 is installed); an -avx2 program is only
# run where the processor has AVX2 and BMI2. The .deb must have its fields
# (section misc, the maintainer, computed dependencies), its manual page,
# copyright and changelog, pass lintian without an error or a warning, install
# /usr/bin/varnock with its manual page (man varnock), suite and documents and
# remove them again (as root; it refuses when a varnock package is installed).
# The web archive must unpack to its one folder with the page's files; its
# engine must report the version and give bench's recorded node total under
# Node, and the page must load in headless Chromium from the loopback server
# with the engine answering (where web/node_modules and chromium are installed).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

dist="$(realpath "${1:-$VARNOCK_ROOT/dist}")"
depth="${2:-6}"
VERSION="$(varnock_version)"
SIGNATURE="$(recorded_bench_signature "$depth")"
[ -n "$SIGNATURE" ] || { echo "check-release: no bench signature for depth $depth in tests/bench_signature.txt" >&2; exit 2; }
ensure_packages unzip wine wine64 lintian man-db

FAILURES=0
# The suites every archive carries beside the program (share/varnock in the .deb).
SUITES=(perfttests.txt perftsuite-public.txt perftsuite-public-sources.tsv)
SHORT_SUITE="rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 ;D1 20 ;D2 400 ;D3 8902"
fail() {
  echo "  FAILED: $*" >&2
  FAILURES=$((FAILURES + 1))
}

work="$(mktemp -d)"
cleanup() {
  stop_wine
  rm -rf "$work"
}
trap cleanup EXIT

cpu_has_avx2() { grep -qw avx2 /proc/cpuinfo && grep -qw bmi2 /proc/cpuinfo; }
wine32_installed() { dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed'; }

# check_program NAME COMMAND...: the version line, help and bench's node total.
check_program() {
  local name="$1" out first status
  shift
  first="$("$@" --version 2>&1 | tr -d '\r' | head -1)" || true
  [ "$first" = "Varnock $VERSION" ] || fail "$name: --version says '$first'"
  status=0
  out="$("$@" --help 2>&1 | tr -d '\r')" || status=$?
  [ "$status" -eq 0 ] && [[ "$out" == "Varnock $VERSION, a UCI chess engine"* ]] ||
    fail "$name: --help (status $status): $(echo "$out" | head -1)"
  out="$("$@" bench "$depth" | tr -d '\r' | sed -n 's/^Nodes searched *: *\([0-9]*\)$/\1/p')" || true
  [ "$out" = "$SIGNATURE" ] || fail "$name: bench $depth gives '$out' nodes, recorded $SIGNATURE"
  # Started through pipes, as a GUI starts it: the handshake, and nothing on standard error.
  out="$(printf 'uci\nquit\n' | "$@" 2>"$work/uci.err" | tr -d '\r')" || true
  [ "$(grep -v '^option ' <<<"$out")" = $'id name Varnock\nid author Brisendal\nuciok' ] && [ ! -s "$work/uci.err" ] ||
    fail "$name: uci through pipes: '$out', standard error '$(head -2 "$work/uci.err")'"
}

# check_suite_lookup NAME SUITE COMMAND...: movegentest without FILE, started
# in an empty folder, must run SUITE (found beside the program or in the
# installed share folder) and pass.
check_suite_lookup() {
  local name="$1" suite="$2" out status=0 depths
  shift 2
  depths="$(grep -o ';D' <<<"$suite" | wc -l)"
  mkdir -p "$work/elsewhere"
  out="$(cd "$work/elsewhere" && "$@" movegentest 2>&1 | tr -d '\r')" || status=$?
  [ "$status" -eq 0 ] && [[ "$out" == "Varnock $VERSION movegentest: "*perfttests.txt$'\n'* ]] &&
    grep -qx "Passed : $depths" <<<"$out" && grep -qx 'Failed : 0' <<<"$out" ||
    fail "$name: movegentest from elsewhere (status $status): $(head -3 <<<"$out")"
}

# check_archive FILE: unpacks it and checks its folder and program.
check_archive() {
  local file="$1" base folder program
  base="$(basename "$file")"
  folder="${base%.tar.gz}"
  folder="${folder%.zip}"
  rm -rf "$work/unpacked" && mkdir -p "$work/unpacked"
  case "$base" in
    *.tar.gz) tar -xzf "$file" -C "$work/unpacked" ;;
    *.zip) unzip -q "$file" -d "$work/unpacked" ;;
  esac
  local top
  top="$(ls -A "$work/unpacked")"
  [ "$top" = "$folder" ] || { fail "$base: unpacks to '$top', not one folder $folder"; return; }
  program=varnock
  [[ "$base" == *windows* ]] && program=varnock.exe
  local entry
  for entry in "$program" README.md LICENSE "${SUITES[@]}"; do
    [ -f "$work/unpacked/$folder/$entry" ] || fail "$base: no $entry"
  done
  program="$work/unpacked/$folder/$program"
  [ -f "$program" ] || return 0
  for entry in "${SUITES[@]}"; do
    cmp -s "$work/unpacked/$folder/$entry" "$VARNOCK_ROOT/$entry" || fail "$base: its $entry is not the repository's"
  done
  # The whole suite takes minutes; the lookup is checked with a short one in its place.
  printf '%s\n' "$SHORT_SUITE" >"$work/unpacked/$folder/perfttests.txt"
  if [[ "$base" == *-avx2.* ]] && ! cpu_has_avx2; then
    echo "  $base: not run (this processor lacks AVX2 or BMI2)"
    return
  fi
  local command=("$program")
  if [[ "$base" == *windows* ]]; then
    if [[ "$base" == *windows-i686* ]] && ! wine32_installed; then
      echo "  $base: contents right; not run (needs wine32:i386, see scripts/check-win32.sh)"
      return
    fi
    command=("$(wine_loader_for "$program")" "$program")
  fi
  local before=$FAILURES
  check_program "$base" "${command[@]}"
  check_suite_lookup "$base" "$SHORT_SUITE" "${command[@]}"
  [ "$FAILURES" -eq "$before" ] &&
    echo "  $base: contents right; --version, --help, bench $depth = $SIGNATURE nodes, uci through pipes, movegentest finds its suite"
}

# The page's files, as scripts/build-web.sh lays them out.
WEB_FILES=(index.html app.js app.css worker.js varnock.js varnock.wasm LICENSE licenses/chessground.txt
  licenses/chess.js.txt)

# check_web FILE: unpacks the web archive, checks its files, runs its engine
# under Node and opens its page in the browser.
check_web() {
  local file="$1" base folder top entry out
  base="$(basename "$file")"
  folder="${base%.zip}"
  rm -rf "$work/unpacked" && mkdir -p "$work/unpacked"
  unzip -q "$file" -d "$work/unpacked" || { fail "$base: unzip"; return; }
  top="$(ls -A "$work/unpacked")"
  [ "$top" = "$folder" ] || { fail "$base: unpacks to '$top', not one folder $folder"; return; }
  local site="$work/unpacked/$folder" before=$FAILURES
  for entry in "${WEB_FILES[@]}"; do
    [ -f "$site/$entry" ] || fail "$base: no $entry"
  done
  cmp -s "$site/LICENSE" "$VARNOCK_ROOT/LICENSE" || fail "$base: its LICENSE is not the repository's"
  [ "$FAILURES" -eq "$before" ] || return 0
  command -v node >/dev/null 2>&1 || ensure_packages nodejs
  local wasm=(node "$VARNOCK_ROOT/web/tools/run-wasm.mjs" "$site/varnock.js")
  out="$("${wasm[@]}" --version 2>&1 | head -1)" || true
  [ "$out" = "Varnock $VERSION" ] || fail "$base: its engine's --version says '$out'"
  out="$("${wasm[@]}" bench "$depth" | sed -n 's/^Nodes searched *: *\([0-9]*\)$/\1/p')" || true
  [ "$out" = "$SIGNATURE" ] || fail "$base: its engine's bench $depth gives '$out' nodes, recorded $SIGNATURE"
  local page="not opened (needs chromium and the page's npm packages: scripts/build-web.sh)"
  if [ -d "$VARNOCK_ROOT/web/node_modules/playwright-core" ] &&
    { command -v chromium >/dev/null 2>&1 || [ -n "${CHROMIUM:-}" ]; }; then
    # The browser test of a page load: the engine answers uciok, no console
    # error, no request beyond the page's own origin.
    if (cd "$VARNOCK_ROOT/web" && VARNOCK_SITE="$site" node --test --test-reporter=spec \
      --test-name-pattern='^the page loads' tests/ >"$work/page.out" 2>&1) &&
      grep -q '^ℹ pass 1$' "$work/page.out"; then
      page="the page loads from the loopback server, its engine answers uciok"
    else
      tail -20 "$work/page.out" >&2
      fail "$base: the page does not load in the browser"
    fi
  fi
  if [ "$FAILURES" -eq "$before" ]; then
    echo "  $base: contents right; its engine under Node: --version, bench $depth = $SIGNATURE nodes; $page"
  fi
}

# Debian's package checker: any error or warning fails (none is overridden);
# the informational tags it prints are the ones the README's release section
# names as kept.
check_lintian() {
  local file="$1" base status=0
  base="$(basename "$file")"
  lintian --fail-on error,warning --display-info "$file" >"$work/lintian.out" 2>&1 || status=$?
  # As root it says so first; that is no finding about the package.
  grep -v '^running with root privileges is not recommended!$' "$work/lintian.out" | sed 's/^/  lintian: /'
  [ "$status" -eq 0 ] || fail "$base: lintian found errors or warnings (status $status)"
}

# The .deb: its fields and files, lintian, then installed, run and removed.
check_deb() {
  local file="$1" base
  base="$(basename "$file")"
  [ "$(dpkg-deb -f "$file" Package)" = varnock ] || fail "$base: package name"
  [ "$(dpkg-deb -f "$file" Version)" = "$VERSION" ] || fail "$base: version $(dpkg-deb -f "$file" Version)"
  # A program in /usr/bin with its page in section 1 is no /usr/games game.
  [ "$(dpkg-deb -f "$file" Section)" = misc ] || fail "$base: section $(dpkg-deb -f "$file" Section)"
  [[ "$(dpkg-deb -f "$file" Maintainer)" == "Varnock developers <"*@*">" ]] ||
    fail "$base: maintainer '$(dpkg-deb -f "$file" Maintainer)'"
  [[ "$(dpkg-deb -f "$file" Depends)" == *libc6* ]] || fail "$base: depends '$(dpkg-deb -f "$file" Depends)'"
  local listed entry
  listed="$(dpkg-deb -c "$file" | awk '{ print $6 }')"
  for entry in ./usr/bin/varnock ./usr/share/man/man1/varnock.1.gz "${SUITES[@]/#/./usr/share/varnock/}" \
    ./usr/share/doc/varnock/{README.md,LICENSE,copyright,changelog.gz}; do
    grep -qx -- "$entry" <<<"$listed" || fail "$base: no $entry"
  done
  # The changelog's newest entry is this version's.
  local unpacked="$work/deb-contents" top
  rm -rf "$unpacked" && dpkg-deb -x "$file" "$unpacked"
  top="$(gzip -dc "$unpacked/usr/share/doc/varnock/changelog.gz" | head -1)"
  [[ "$top" == "varnock ($VERSION) "* ]] || fail "$base: the changelog begins '$top'"
  check_lintian "$file"
  if [ "$(id -u)" -ne 0 ]; then
    echo "  $base: contents right; install not tried (needs root)"
    return
  fi
  if dpkg-query -W -f='${Status}' varnock 2>/dev/null | grep -q 'install ok installed'; then
    fail "$base: a varnock package is installed already; not replacing it"
    return
  fi
  dpkg -i "$file" >/dev/null || { fail "$base: dpkg -i"; return; }
  [ "$(command -v varnock)" = /usr/bin/varnock ] || fail "$base: varnock on PATH is '$(command -v varnock)'"
  check_program "$base installed" /usr/bin/varnock
  local page
  page="$(man -w varnock 2>/dev/null)" || true
  if [ "$page" = /usr/share/man/man1/varnock.1.gz ]; then
    check_manual "$page" /usr/bin/varnock >&2 || fail "$base: the installed manual page"
  elif grep -qs '^path-exclude=*/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    # This system's dpkg is told to leave manual pages out: the packed one is checked.
    echo "  $base: dpkg here leaves manual pages out (path-exclude); checking the packed one"
    check_manual "$unpacked/usr/share/man/man1/varnock.1.gz" /usr/bin/varnock >&2 || fail "$base: its manual page"
  else
    fail "$base: man -w varnock finds '$page'"
  fi
  for entry in "${SUITES[@]}"; do
    cmp -s "/usr/share/varnock/$entry" "$VARNOCK_ROOT/$entry" || fail "$base: /usr/share/varnock/$entry is not the repository's"
  done
  # Its first lines only: the whole suite takes minutes.
  local out
  out="$(cd "$work" && /usr/bin/varnock movegentest 2>&1 | head -2)" || true
  [[ "$out" == "Varnock $VERSION movegentest: /usr/share/varnock/perfttests.txt"$'\n'PASSED* ]] ||
    fail "$base: movegentest from elsewhere: $out"
  dpkg -r varnock >/dev/null || fail "$base: dpkg -r"
  for entry in /usr/bin/varnock /usr/share/man/man1/varnock.1.gz /usr/share/varnock /usr/share/doc/varnock; do
    [ ! -e "$entry" ] || fail "$base: $entry left after dpkg -r"
  done
  dpkg-query -W -f='${Status}' varnock 2>/dev/null | grep -q 'install ok installed' &&
    fail "$base: still installed after dpkg -r"
  echo "  $base: lintian clean; installs /usr/bin/varnock (--version, --help, bench $depth = $SIGNATURE nodes," \
    "man varnock, the suite in /usr/share/varnock) and dpkg -r removes it cleanly"
}

echo "check-release: $dist (Varnock $VERSION, bench $depth = $SIGNATURE nodes)"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS"
expected=(linux-x86-64.tar.gz linux-x86-64-avx2.tar.gz linux-i686.tar.gz windows-x86-64.zip
  windows-x86-64-avx2.zip windows-i686.zip)
for suffix in "${expected[@]}"; do
  [ -f "$dist/varnock-$VERSION-$suffix" ] || fail "no varnock-$VERSION-$suffix"
done
[ -f "$dist/varnock_${VERSION}_amd64.deb" ] || fail "no varnock_${VERSION}_amd64.deb"
[ -f "$dist/varnock-$VERSION-web.zip" ] || fail "no varnock-$VERSION-web.zip"

if compgen -G "$dist/*windows*.zip" >/dev/null; then
  loader=/usr/lib/wine/wine64
  [ -x "$loader" ] || loader=wine64
  start_wine "$loader"
fi
for file in "$dist"/*.tar.gz "$dist"/*.zip; do
  [ -f "$file" ] || continue
  case "$file" in
    *-web.zip) check_web "$file" ;;
    *) check_archive "$file" ;;
  esac
done
for file in "$dist"/*.deb; do
  [ -f "$file" ] && check_deb "$file"
done

if [ "$FAILURES" -ne 0 ]; then
  echo "check-release: $FAILURES FAILED" >&2
  exit 1
fi
echo "check-release: all right"
