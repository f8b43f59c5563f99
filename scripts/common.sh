# Shared by run.sh and test.sh: install what is missing, configure, build the code and the content.
# Usage: source scripts/common.sh; tovik_setup BUILD_DIR [extra cmake args...]
set -euo pipefail
TOVIK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# TOVIK_JOBS caps the parallel jobs where several builds share one machine.
tovik_jobs() {
  echo "${TOVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

tovik_setup() {
  local build_dir=$1
  shift
  bash "$TOVIK_ROOT/scripts/install.sh"
  cmake -S "$TOVIK_ROOT" -B "$build_dir" "$@" >/dev/null
  cmake --build "$build_dir" -j "$(tovik_jobs)"
  if [[ "${TOVIK_SKIP_CONTENT:-0}" != 1 && -f "$TOVIK_ROOT/tools/content/build.py" ]]; then
    /usr/bin/python3 "$TOVIK_ROOT/tools/content/build.py" --out "$build_dir/content" --jobs "$(tovik_jobs)"
  fi
}
