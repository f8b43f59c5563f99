#!/usr/bin/env bash
# Installs what is missing (the tests' packages too), builds the app, its tests, benchmarks and
# content, and runs every test.
#   scripts/test.sh             the normal build
#   scripts/test.sh --sanitize  the same tests built with AddressSanitizer and UBSan
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [[ "${1:-}" == "--sanitize" ]]; then
  build_dir=${TOVIK_BUILD_DIR:-$TOVIK_ROOT/build-sanitize}
  tovik_setup "$build_dir" -DTOVIK_SANITIZE=ON -DTOVIK_BENCH=OFF
  export ASAN_OPTIONS=detect_leaks=0
else
  build_dir=${TOVIK_BUILD_DIR:-$TOVIK_ROOT/build}
  tovik_setup "$build_dir"
fi
export TOVIK_CONTENT="$build_dir/content"
cd "$build_dir"
ctest --output-on-failure -j "$(tovik_jobs)" --timeout 300
