#!/usr/bin/env bash
# Formats every source under src/, tests/, fuzz/ and bench/ in place.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FORMAT="$(find_clang_format)" || { ensure_packages clang-format-14; FORMAT=clang-format-14; }
formatted_sources | xargs -r "$FORMAT" -i --style=file
