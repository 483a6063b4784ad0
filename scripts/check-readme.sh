#!/usr/bin/env bash
# Checks what README.md shows against what the program does:
#   check-readme.sh [VARNOCK] [--full]   (default build/varnock)
# - every example in its ```text blocks ("$ varnock ..." and the lines after
#   it) is run from the repository root and its output compared line by line;
#   a line "..." in the README stands for any lines, and the values that vary
#   from run to run or machine to machine (times, speeds, the compiler's
#   version, the processor's extensions, the suite's folder) are masked on
#   both sides;
# - the figures named in its text: perft 6's total, the bench total of the
#   make example, the public collection's positions, counts and leaves, the
#   self-test's node total, and perft 7's total (from the start position's
#   recorded depth-7 count, or run with --full: about 80 s on one core);
# - its table of command-line entries names each entry as 'varnock help' does;
# - the manual page's examples (docs/varnock.1.in) print what it shows.
# Prints each difference; fails when there is one.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

program="$VARNOCK_ROOT/build/varnock"
full=0
for argument in "$@"; do
  case "$argument" in
    --full) full=1 ;;
    *) program="$(realpath "$argument")" ;;
  esac
done
readme="$VARNOCK_ROOT/README.md"
[ -x "$program" ] || { echo "check-readme: no program $program (build it: scripts/test.sh)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
FAILURES=0
fail() {
  echo "check-readme: $*" >&2
  FAILURES=$((FAILURES + 1))
}

# What varies between runs and machines, masked alike in the README and in
# the program's output.
mask() {
  sed -E -e 's/ time [0-9]+/ time T/g; s/ nps [0-9]+/ nps N/g' \
    -e 's/^(Seconds|MNPS   ): .*/\1: X/; s/^(Total time \(ms\)|Nodes\/second   ) : .*/\1 : X/' \
    -e 's/^(Compiler: +[A-Za-z]+) [0-9][0-9.]*$/\1 VERSION/; s/^(Target: +[^,]+), with .*/\1, with EXTENSIONS/' \
    -e 's/^(Varnock [0-9.]+ movegentest: ).*\/(perfttests\.txt)$/\1FOLDER\/\2/'
}

# match EXPECTED ACTUAL: line by line, "..." standing for any lines: the
# expected lines up to the next "..." are looked for as one run, the last such
# run at the very end; prints the first difference.
match() {
  awk 'NR == FNR { want[++n] = $0; next } { got[++m] = $0 }
    function run_at(k, from, to,    t) {
      for (t = from; t <= to; t++) if (k + t - from > m || got[k + t - from] != want[t]) return 0
      return 1
    }
    END {
      i = 1; j = 1
      while (i <= n) {
        if (want[i] != "...") {
          if (j > m) { printf "ends before \"%s\"\n", want[i]; exit 1 }
          if (got[j] != want[i]) { printf "line %d: \"%s\", the README has \"%s\"\n", j, got[j], want[i]; exit 1 }
          i++; j++
          continue
        }
        if (i == n) exit 0
        for (to = i + 1; to < n && want[to + 1] != "..."; to++) {}
        if (to == n) k = m - (to - i) + 1
        else for (k = j; k <= m && !run_at(k, i + 1, to); k++) {}
        if (to == n && k >= j && !run_at(k, i + 1, to)) {
          for (t = i + 1; got[k + t - i - 1] == want[t]; t++) {}
          printf "line %d: \"%s\", the README has \"%s\"\n", k + t - i - 1, got[k + t - i - 1], want[t]; exit 1
        }
        if (k < j || !run_at(k, i + 1, to)) { printf "no lines \"%s\" ... after \"...\"\n", want[i + 1]; exit 1 }
        j = k + to - i; i = to + 1
      }
      if (j <= m) { printf "goes on after the README'\''s last line: \"%s\"\n", got[j]; exit 1 }
    }' "$1" "$2"
}

# The examples: each "$ varnock ..." line of a ```text block with the lines up
# to the next one (blank lines at its end dropped), one file pair each.
awk -v dir="$work" '
  /^```text$/ { block = 1; next }
  /^```$/ { block = 0; next }
  block && /^\$ varnock( |$)/ { n++; print substr($0, 3) > (dir "/" n ".command"); close(dir "/" n ".command"); next }
  block && n { print > (dir "/" n ".readme") }' "$readme"
examples=0
for command_file in "$work"/*.command; do
  [ -f "$command_file" ] || continue
  examples=$((examples + 1))
  base="${command_file%.command}"
  touch "$base.readme"
  # Trailing blank lines belong to no output.
  sed -i -e :a -e '/^\n*$/{$d;N;ba' -e '}' "$base.readme"
  command="$(cat "$command_file")"
  # The README's quoting is the shell's; all run at once, each on its own core.
  (cd "$VARNOCK_ROOT" && eval "\"\$program\" ${command#varnock}" >"$base.out" 2>&1; echo $? >"$base.status") &
done
# Figures of the text, run alongside: perft 6, and perft 7 with --full.
(cd "$VARNOCK_ROOT" && "$program" perft 6 | tail -1 >"$work/perft6") &
[ "$full" -eq 1 ] && (cd "$VARNOCK_ROOT" && "$program" perft 7 | tail -1 >"$work/perft7") &
wait
[ "$examples" -gt 0 ] || fail "no \"\$ varnock\" example found in README.md"

bench_total="" selftest_total=""
for command_file in "$work"/*.command; do
  [ -f "$command_file" ] || continue
  base="${command_file%.command}"
  command="$(cat "$command_file")"
  if [ "$(cat "$base.status")" -ne 0 ]; then
    fail "'$command' ended with status $(cat "$base.status"): $(head -3 "$base.out")"
    continue
  fi
  if difference="$(match <(mask <"$base.readme") <(mask <"$base.out"))"; then
    echo "check-readme: '$command': as the README shows"
  else
    fail "'$command' differs from the README: $difference"
  fi
  case "$command" in
    "varnock bench") bench_total="$(sed -n 's/^Nodes searched *: *//p' "$base.out")" ;;
    "varnock movegentest") selftest_total="$(sed -n 's/^Nodes *: *//p' "$base.out")" ;;
  esac
done

# claim DESCRIPTION PATTERN VALUE: the README holds PATTERN (an extended
# regular expression with NUMBER where the figure stands) with VALUE there.
claim() {
  local description="$1" pattern="$2" value="$3" found
  found="$(grep -ozE "${pattern/NUMBER/[0-9][0-9,.]*}" "$readme" | tr -d '\0' | grep -oE '[0-9][0-9,.]*' | tail -1)" || true
  if [ -z "$found" ]; then
    fail "README.md no longer says $description (pattern: $pattern); mend this script with it"
  elif [ "$found" != "$value" ]; then
    fail "README.md says $description is $found; the program gives $value"
  else
    echo "check-readme: $description: $value"
  fi
}

claim "perft 6's total" 'perft 6` prints `Nodes searched: NUMBER' "$(sed 's/^Nodes searched: //' "$work/perft6")"
if [ "$full" -eq 1 ]; then
  perft7="$(sed 's/^Nodes searched: //' "$work/perft7")"
else
  perft7="$(sed -n 's/^rnbqkbnr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/RNBQKBNR w KQkq - 0 1 .*;D7 \([0-9]*\).*/\1/p' \
    "$VARNOCK_ROOT/perftsuite-public.txt")"
fi
claim "perft 7's total" 'varnock perft 7` gives NUMBER' "$perft7"
[ -n "$bench_total" ] && claim "the make example's bench total" 'bench +# \.\.\. Nodes searched +: NUMBER' "$bench_total"
[ -n "$selftest_total" ] &&
  claim "the self-test's nodes in millions" 'self-test \(NUMBER million nodes\)' "$(((selftest_total + 500000) / 1000000))"
suite="$VARNOCK_ROOT/perftsuite-public.txt"
claim "the public collection's positions" 'without repeats: NUMBER positions' "$(grep -cvE '^(#|[[:space:]]*$)' "$suite")"
claim "the public collection's counts" 'positions and NUMBER counts' "$(grep -vE '^(#|[[:space:]]*$)' "$suite" | grep -o ';' | wc -l)"
claim "the public collection's leaves in billions" 'file is[[:space:]]+about NUMBER billion leaves' \
  "$(grep -vE '^(#|[[:space:]]*$)' "$suite" | grep -oE ';(D[0-9] )?[0-9]+' | grep -oE '[0-9]+$' |
    awk '{ s += $1 } END { printf "%d", s / 1e9 + 0.5 }')"

# The manual page's examples: each ".nf" block that begins "$ varnock ARGS"
# holds that command's output after it (roff's \- and \e read as - and \).
manual="$VARNOCK_ROOT/docs/varnock.1.in"
awk -v dir="$work/manual" '
  /^\.nf$/ { block = 1; n++; next }
  /^\.fi$/ { block = 0; next }
  block { gsub(/\\-/, "-"); gsub(/\\e/, "\\"); print > (dir "." n) }' "$manual"
manual_examples=0
for block in "$work"/manual.*; do
  [ -f "$block" ] || continue
  command="$(head -1 "$block")"
  [[ "$command" == '$ varnock '* ]] || continue
  manual_examples=$((manual_examples + 1))
  tail -n +2 "$block" >"$block.want"
  (cd "$VARNOCK_ROOT" && eval "\"\$program\" ${command#\$ varnock}") >"$block.got" 2>&1 || true
  if cmp -s "$block.want" "$block.got"; then
    echo "check-readme: the manual's '${command#\$ }': as it shows"
  else
    fail "the manual's '${command#\$ }' prints '$(head -3 "$block.got")', the manual has '$(head -3 "$block.want")'"
  fi
done
[ "$manual_examples" -gt 0 ] || fail "no \"\$ varnock ...\" example found in $manual"

# The entries table: its first column, as the help's entry lines name them
# (the UCI loop, varnock alone, is no entry of the table).
help_entries="$("$program" help | sed -n 's/^  \(varnock .*\)$/\1/p')"
table_entries="$(sed -n 's/^| `\(varnock[^`]*\)`.*/\1/p' "$readme")"
[ -n "$table_entries" ] || fail "no table of entries (| \`varnock ...\` |) in README.md"
while IFS= read -r entry; do
  [ -n "$entry" ] || continue
  awk -v entry="$entry" '$0 == entry || index($0, entry ",") == 1 { found = 1 } END { exit !found }' \
    <<<"$help_entries" ||
    fail "the README's entry '$entry' is none of 'varnock help': $(tr '\n' ';' <<<"$help_entries")"
done <<<"$table_entries"
[ "$(wc -l <<<"$table_entries")" -eq "$(wc -l <<<"$help_entries")" ] ||
  fail "the README's table has $(wc -l <<<"$table_entries") entries, 'varnock help' $(wc -l <<<"$help_entries")"

if [ "$FAILURES" -ne 0 ]; then
  echo "check-readme: $FAILURES FAILED" >&2
  exit 1
fi
echo "check-readme: the README's $examples examples and its figures, and the manual's $manual_examples examples, are what $program gives"
