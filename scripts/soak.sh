#!/usr/bin/env bash
# The windowed app under Xvfb, driven by the monkey (default 30 minutes), reporting its resident
# memory every minute and at the start and the end. Not a CI step.
#   scripts/soak.sh            30 minutes, seed 1
#   scripts/soak.sh 120 5      two hours, seed 5
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
minutes=${1:-30}
seed=${2:-1}
build_dir=${TOVIK_BUILD_DIR:-$TOVIK_ROOT/build}
tovik_setup "$build_dir"
display=${TOVIK_SOAK_DISPLAY:-:63}
Xvfb "$display" -screen 0 1920x1080x24 >/dev/null 2>&1 &
xvfb=$!
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
DISPLAY=$display SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$build_dir/tovik" --content "$build_dir/content" \
  --prefs "$work/prefs.db" --size 1280x720 --monkey $((minutes * 60)) --seed "$seed" 2>"$work/log" && code=0 || code=$?
grep -c . "$work/log" | sed 's/^/soak: log lines: /'
exit "$code"
