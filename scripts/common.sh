# Shared by run.sh, test.sh and package.sh: install what is missing, configure, build the code and
# the content.
set -euo pipefail
TOVIK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# TOVIK_JOBS caps the parallel jobs where several builds share one machine.
tovik_jobs() {
  echo "${TOVIK_JOBS:-$(nproc 2>/dev/null || echo 2)}"
}

# tovik_install [test]: the packages for the app and its content, or those and the tests' ones.
tovik_install() {
  bash "$TOVIK_ROOT/scripts/install.sh" "$@"
}

tovik_content() {
  local build_dir=$1
  if [[ "${TOVIK_SKIP_CONTENT:-0}" != 1 && -f "$TOVIK_ROOT/tools/content/build.py" ]]; then
    /usr/bin/python3 "$TOVIK_ROOT/tools/content/build.py" --out "$build_dir/content" --jobs "$(tovik_jobs)"
  fi
}

# tovik_setup BUILD_DIR [extra cmake args...]: everything, tests and benchmarks included.
tovik_setup() {
  local build_dir=$1
  shift
  tovik_install test
  cmake -S "$TOVIK_ROOT" -B "$build_dir" -DTOVIK_TESTS=ON -DTOVIK_BENCH=ON "$@" >/dev/null
  cmake --build "$build_dir" -j "$(tovik_jobs)"
  tovik_content "$build_dir"
}

# tovik_setup_app BUILD_DIR: the app and its content alone.
tovik_setup_app() {
  local build_dir=$1
  tovik_install
  # A build tree that test.sh configured keeps its tests; a new one gets none.
  if [[ -f "$build_dir/CMakeCache.txt" ]]; then
    cmake -S "$TOVIK_ROOT" -B "$build_dir" >/dev/null
  else
    cmake -S "$TOVIK_ROOT" -B "$build_dir" -DTOVIK_TESTS=OFF -DTOVIK_BENCH=OFF >/dev/null
  fi
  cmake --build "$build_dir" -j "$(tovik_jobs)" --target tovik
  tovik_content "$build_dir"
}
