#!/usr/bin/env bash
# Runs the monkey on the real content with the app built under AddressSanitizer and UBSan (the
# clang build of scripts/fuzz.sh), one run per seed, each on a fresh store. A run of 90 s or more
# must also win at least one game.
#   scripts/monkey.sh                  CI's set: 90 s of app time for each of seeds 1 to 4
#   scripts/monkey.sh 3600 7           seed 7 for an hour of app time
#   scripts/monkey.sh 600 $(seq 1 50)  fifty seeds
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
seconds=${1:-90}
shift || true
seeds=("$@")
[[ ${#seeds[@]} -eq 0 ]] && seeds=(1 2 3 4)
build_dir=${TOVIK_FUZZ_BUILD_DIR:-$TOVIK_ROOT/build-fuzz}
content=${TOVIK_CONTENT:-$TOVIK_ROOT/build/content}
if [[ ! -d "$content/scenes" ]]; then
  echo "monkey: no content at $content; run scripts/test.sh (or scripts/run.sh) first, or set TOVIK_CONTENT"
  exit 1
fi
tovik_install test
cmake -S "$TOVIK_ROOT" -B "$build_dir" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOVIK_FUZZ=ON -DTOVIK_TESTS=OFF -DTOVIK_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(tovik_jobs)" --target tovik
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for seed in "${seeds[@]}"; do
  log="$work/monkey-$seed.log"
  if "$build_dir/tovik" --headless --size 480x270 --content "$content" --prefs "$work/prefs-$seed.db" \
      --monkey "$seconds" --seed "$seed" >"$log" 2>&1; then
    grep -E "^monkey: [0-9]+ s, [0-9]+ frames, [0-9]+ actions|^games won: " "$log"
    # A run of CI's length or longer also plays: it must have won a game.
    wins=$(sed -n 's/^games won: \([0-9]*\),.*/\1/p' "$log")
    if ((seconds >= 90)) && [[ ${wins:-0} -lt 1 ]]; then
      echo "monkey: seed $seed won no game in $seconds s (repeat it with: scripts/monkey.sh $seconds $seed)"
      status=1
    fi
  else
    tail -80 "$log"
    echo "monkey: seed $seed failed (repeat it with: scripts/monkey.sh $seconds $seed)"
    status=1
  fi
done
exit $status
