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
configure_and_build() {
  local dir="$1"
  shift
  cmake -S "$VARNOCK_ROOT" -B "$dir" -G Ninja "$@" >/dev/null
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
