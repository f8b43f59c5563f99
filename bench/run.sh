#!/usr/bin/env bash
# Builds in release mode and prints one table: each figure, its measured value (median and range
# over repeated runs), its budget and the ratio to the budget; the last line counts the figures
# within budget, then how the costs grow with the content. Window figures run on a private Xvfb
# display (software drawing); start-up runs with each way of reaching sound (SDL's dummy driver,
# the default driver with no card and no server, and a PulseAudio server of the benchmark's own
# with a null sink) beside the floor, an empty SDL window; every other figure uses the dummy driver.
# The machine's other work shows in every figure: compare runs made side by side.
#
#   bench/run.sh [--runs N] [--seconds S] [--skip-content-build] [--only startup,scenes,...]
#                [--growth-words 48,56]
#   TOVIK_BENCH_BUILD_DIR=DIR (default build-release)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TOVIK_BENCH_BUILD_DIR:-$root/build-release}
source "$root/scripts/common.sh"
tovik_install test
echo "building $build (release)" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVIK_TESTS=OFF -DTOVIK_BENCH=ON >/dev/null
cmake --build "$build" -j "$(tovik_jobs)" >/dev/null
# The content build is incremental: start from the normal build's content when there is one.
if [[ ! -d $build/content && -d $root/build/content ]]; then cp -a "$root/build/content" "$build/content"; fi
echo "building the content into $build/content" >&2
/usr/bin/python3 "$root/tools/content/build.py" --out "$build/content" --jobs "$(tovik_jobs)" >/dev/null
echo "measuring" >&2
exec /usr/bin/python3 "$root/bench/measure.py" --root "$root" --build "$build" --content "$build/content" "$@"
