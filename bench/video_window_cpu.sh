#!/usr/bin/env bash
# CPU of the app while a 720p clip (encoded as the content encodes its videos) plays in the
# window, against the same window showing a still scene. Runs on $DISPLAY, or on a private Xvfb
# when there is none (its GL is llvmpipe, so drawing costs CPU there that a GPU would carry).
#
#   bench/video_window_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-$ROOT/build}
SECONDS_MEASURED=${2:-8}
TOVIK=$BUILD/tovik
[[ -x $TOVIK ]] || { echo "no $TOVIK: build first" >&2; exit 2; }

WORK=$(mktemp -d)
XVFB_PID=
cleanup() {
  [[ -n $XVFB_PID ]] && kill "$XVFB_PID" 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$WORK/content/scenes" "$WORK/content/Video"
ffmpeg -hide_banner -loglevel error -nostdin -y \
  -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=$((SECONDS_MEASURED + 6))" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=$((SECONDS_MEASURED + 6))" \
  -c:v libsvtav1 -preset 10 -crf 38 -g 50 -pix_fmt yuv420p -svtav1-params lp=2 \
  -c:a libopus -b:a 64k -ac 2 "$WORK/content/Video/Clip.webm"
scene() {  # NAME, then the video object's components
  cat >"$WORK/content/scenes/$1.json" <<JSON
{ "objects": [
  { "name": "Main Camera", "tag": "MainCamera", "components": [ { "type": "Camera" } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Video", "rect": { "size": [1920, 1080] }, "components": [ $2 ] } ] } ] }
JSON
}
scene Still '{ "type": "Image", "color": [0.9, 0.5, 0.2, 1] }'
scene Playing '{ "type": "VideoPlayer", "clip": "Video/Clip", "playOnAwake": true }, { "type": "VideoSurface" }'

if [[ -z ${DISPLAY:-} ]]; then
  export DISPLAY=:$((90 + RANDOM % 100))
  Xvfb "$DISPLAY" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  sleep 1
fi

ticks() {  # user + system clock ticks of a process
  awk '{print $14 + $15}' "/proc/$1/stat"
}
measure() {  # SCENE [ENV...]
  local scene=$1
  shift
  env "$@" SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$TOVIK" --content "$WORK/content" --scene "$scene" \
    --size 1280x720 --prefs "$WORK/prefs.db" >/dev/null 2>&1 &
  local pid=$!
  sleep 2  # past start-up and the first pictures
  local t0 c0 t1 c1
  t0=$(date +%s.%N)
  c0=$(ticks "$pid")
  sleep "$SECONDS_MEASURED"
  t1=$(date +%s.%N)
  c1=$(ticks "$pid")
  # SIGTERM: a background job of a script ignores SIGINT; SDL turns TERM into a quit.
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  awk -v c="$((c1 - c0))" -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" \
    'BEGIN { printf "%.1f", 100 * c / hz / (t1 - t0) }'
}

echo "renderer    still scene   720p video playing   (% of one core, ${SECONDS_MEASURED} s each)"
for driver in default software; do
  extra=()
  [[ $driver == software ]] && extra=(SDL_RENDER_DRIVER=software)
  still=$(measure Still "${extra[@]}")
  video=$(measure Playing "${extra[@]}")
  printf '%-11s %8s %%   %14s %%\n' "$driver" "$still" "$video"
done
