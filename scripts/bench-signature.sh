#!/usr/bin/env bash
# Prints the node total of `varnock bench [DEPTH]`, the signature that every
# build must share.   bench-signature.sh VARNOCK [DEPTH]
set -euo pipefail
[ "$#" -ge 1 ] || { echo "usage: bench-signature.sh VARNOCK [DEPTH]" >&2; exit 2; }
binary="$1"
shift
nodes="$("$binary" bench "$@" | tr -d '\r' | sed -n 's/^Nodes searched *: *\([0-9][0-9]*\)$/\1/p' | tail -1)"
[ -n "$nodes" ] || { echo "bench-signature: no node total from $binary bench $*" >&2; exit 1; }
echo "$nodes"
