#!/usr/bin/env bash
# A window started full screen covers the whole screen, also on an X server with no window
# manager to resize it; F11 gives it back its window size, and F11 again the whole screen.
#   fullscreen_test.sh TOVIK FIXTURE_CONTENT
set -euo pipefail
tovik=$1
content=$2
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh" 1600x900

SDL_AUDIODRIVER=dummy "$tovik" --content "$content" --scene Fixture --prefs "$work/prefs.db" --fullscreen \
  >"$work/log" 2>&1 &
app=$!

got=''
fail() {
  echo "$1: window at X Y WIDTH HEIGHT = ${got}, wanted $2"
  cat "$work/log"
  exit 1
}
# Waits, however long a loaded machine takes, while the app runs, until the window has the wanted
# geometry, X Y WIDTH HEIGHT. The window is looked up each time: SDL may make it anew for its
# renderer. What it waits for is said first, so that a test stopped by its time limit says where.
has_geometry() {
  echo "waiting for the window at $1 ($2)"
  local window
  while kill -0 "$app" 2>/dev/null; do
    window=$(xdotool search --name '^Tovik$' 2>/dev/null | tail -n1) || true
    if [[ -n $window ]]; then
      got=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ {printf "%s ", $2}') || true
      [[ $got == "$1 " ]] && return 0
    fi
    sleep 0.1
  done
  fail "the app ended, $2" "$1"
}

has_geometry "0 0 1600 900" "started full screen"
# A key reaches the window once it is drawn and takes events: the icon is set just after the first
# frame. F11 is pressed once each time, over the window; a second press could undo the first.
until [[ $(xprop -name Tovik _NET_WM_ICON 2>/dev/null || true) == "_NET_WM_ICON(CARDINAL)"* ]]; do
  kill -0 "$app" 2>/dev/null || fail "the app ended before its first frame" "a drawn window"
  sleep 0.1
done
xdotool mousemove 800 450 key F11
has_geometry "160 90 1280 720" "after F11"
xdotool mousemove 800 450 key F11
has_geometry "0 0 1600 900" "after F11 again"
echo "full screen covers the screen"
