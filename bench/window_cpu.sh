#!/usr/bin/env bash
# CPU use of the windowed app under Xvfb, as a percentage of one core, on a still scene and on a
# scene with running tweens. The app's own process (all its threads) and the X server are
# reported apart: with Xvfb the server does the window's final copies.
#
#   bench/window_cpu.sh [SECONDS]            fixture scenes (Fixture, PulseFixture)
#   CONTENT=DIR STILL=SCENE MOVING=SCENE bench/window_cpu.sh   other content and scenes
#   SIZE=WxH (default 1280x720)  TOVIK_BUILD_DIR=DIR (default build)
#   MUSIC=off                                 with the music switch off (the store says so)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TOVIK_BUILD_DIR:-$root/build}
bin=$build/tovik
content=${CONTENT:-$root/tests/fixtures/content}
still=${STILL:-Fixture}
moving=${MOVING:-PulseFixture}
seconds=${1:-10}
size=${SIZE:-1280x720}
[[ -x "$bin" ]] || { echo "no $bin: build first (cmake --build build)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: apt-get install xvfb xauth" >&2; exit 1; }
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "SECONDS must be a whole number" >&2; exit 2; }

measure() {
  local scene=$1
  local prefs
  prefs=$(mktemp -d)
  if [[ ${MUSIC:-on} == off ]]; then
    echo "call AudioManager.StopAndSaveAudioStatus" >"$prefs/music-off.script"
    SDL_AUDIODRIVER=dummy "$bin" --headless --content "$content" --scene "$scene" --prefs "$prefs/prefs.db" \
      --script "$prefs/music-off.script" >"$prefs/log" 2>&1 || { echo "the music could not be switched off:"; cat "$prefs/log"; exit 1; }
  fi
  # Inside xvfb-run: start the app, let it settle, then read both processes' CPU ticks over the
  # measuring window from /proc (utime + stime, fields 14 and 15).
  xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
    set -euo pipefail
    ticks() { awk "{print \$14 + \$15}" /proc/$1/stat; }
    SDL_AUDIODRIVER=dummy "$1" --content "$2" --scene "$3" --size "$4" --prefs "$5/prefs.db" >"$5/log" 2>&1 &
    app=$!
    server=$(pgrep -n Xvfb)
    sleep 2
    kill -0 $app 2>/dev/null || { echo "the app stopped:"; cat "$5/log"; exit 1; }
    a0=$(ticks $app); s0=$(ticks $server)
    sleep "$6"
    a1=$(ticks $app); s1=$(ticks $server)
    kill $app; wait $app 2>/dev/null || true
    hz=$(getconf CLK_TCK)
    awk -v a=$((a1 - a0)) -v s=$((s1 - s0)) -v hz=$hz -v t="$6" -v scene="$3" \
      "BEGIN { printf \"%-14s app %5.1f %%   X server %5.1f %%   (of one core, %d s)\\n\", scene, 100*a/hz/t, 100*s/hz/t, t }"
  ' _ "$bin" "$content" "$scene" "$size" "$prefs" "$seconds"
  rm -rf "$prefs"
}

echo "tovik window CPU, $size, music ${MUSIC:-on}, content $content"
measure "$still"
measure "$moving"
