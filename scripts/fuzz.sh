#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the app under AddressSanitizer and UBSan) and runs each
# for a while on a copy of its seed corpus in fuzz/corpus/.
#   scripts/fuzz.sh                  every target for 15 s (what CI runs)
#   scripts/fuzz.sh 3600             every target for an hour
#   scripts/fuzz.sh 600 scene_file   one target for ten minutes
#   scripts/fuzz.sh --check          only check that every target has its seeds (the tests run this)
# Inputs that crash are kept in build-fuzz/findings/; new inputs the fuzzer found worth keeping go
# to build-fuzz/corpus/TARGET (copy the good ones into fuzz/corpus/TARGET to keep them).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

# Every target starts from seeds of its own, in fuzz/corpus/TARGET: a target without them would
# spend its run finding what the seeds give at once, and CI would not say so.
check_seeds() {
  local missing=0 t
  for t in "$@"; do
    if [[ ! -d "$TOVIK_ROOT/fuzz/corpus/$t" ]] || [[ -z "$(ls -A "$TOVIK_ROOT/fuzz/corpus/$t")" ]]; then
      echo "fuzz target $t has no seeds: fuzz/corpus/$t is missing or empty"
      missing=1
    fi
  done
  return $missing
}
source_targets() {
  local f
  for f in "$TOVIK_ROOT"/fuzz/*_fuzz.cpp; do f=$(basename "$f"); echo "${f%_fuzz.cpp}"; done
}
if [[ "${1:-}" == "--check" ]]; then
  mapfile -t all < <(source_targets)
  check_seeds "${all[@]}"
  echo "${#all[@]} fuzz targets have seeds"
  exit 0
fi

seconds=${1:-15}
shift || true
build_dir=${TOVIK_FUZZ_BUILD_DIR:-$TOVIK_ROOT/build-fuzz}
tovik_install test
cmake -S "$TOVIK_ROOT" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVIK_FUZZ=ON -DTOVIK_TESTS=OFF -DTOVIK_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(tovik_jobs)"
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for f in "$build_dir"/fuzz/*_fuzz; do targets+=("$(basename "${f%_fuzz}")"); done
fi
check_seeds "${targets[@]}"
mkdir -p "$build_dir/findings"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export SDL_AUDIODRIVER=dummy
# The store syncs every write to disk: on a RAM disk the targets run hundreds of times faster.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=${TMPDIR:-/dev/shm}
status=0
for t in "${targets[@]}"; do
  corpus="$build_dir/corpus/$t"
  mkdir -p "$corpus"
  cp -n "$TOVIK_ROOT/fuzz/corpus/$t/"* "$corpus/"
  dict=()
  [[ -f "$TOVIK_ROOT/fuzz/$t.dict" ]] && dict=("-dict=$TOVIK_ROOT/fuzz/$t.dict")
  echo "== $t: ${seconds} s"
  if ! "$build_dir/fuzz/${t}_fuzz" "$corpus" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$build_dir/findings/$t-" -print_final_stats=1 2>"$build_dir/$t.log"; then
    tail -60 "$build_dir/$t.log"
    echo "fuzz target $t failed; the input is in $build_dir/findings/"
    status=1
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$build_dir/$t.log" | sed "s/^/   /"
  fi
done
exit $status
