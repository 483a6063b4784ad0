#!/usr/bin/env bash
# Fails, naming the files, when a source is not as scripts/format.sh leaves it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

FORMAT="$(find_clang_format)" || { ensure_packages clang-format-14; FORMAT=clang-format-14; }
bad=()
while IFS= read -r file; do
  "$FORMAT" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || bad+=("${file#"$VARNOCK_ROOT"/}")
done < <(formatted_sources)
if [ "${#bad[@]}" -ne 0 ]; then
  echo "Not formatted (run scripts/format.sh):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "format: all sources formatted"
