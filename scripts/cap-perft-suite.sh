#!/usr/bin/env bash
# Writes a copy of a perft suite file for a time budget: each line keeps its
# counts from depth 1 up to the last depth whose count is at most NODES
# (depth 1 always). Depths are kept in order, since the k-th count of a line
# is tested at depth k.
#   cap-perft-suite.sh NODES IN OUT
set -euo pipefail
if [ "$#" -ne 3 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: cap-perft-suite.sh NODES IN OUT" >&2
  exit 2
fi
# Fields split at ';': the FEN, then " Dk n " for each depth (no blank after the last).
awk -F';' -v nodes="$1" '
  { sub(/\r$/, "") }
  NF < 2 { print "cap-perft-suite: line " NR " has no counts" > "/dev/stderr"; bad = 1; next }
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
