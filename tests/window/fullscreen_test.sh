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

# Waits until the window has the wanted geometry, X Y WIDTH HEIGHT (true), or for about S seconds.
# The window is looked up each time: SDL may make it anew for its renderer.
got=''
has_geometry() {
  local window
  for _ in $(seq $(($2 * 10))); do
    window=$(xdotool search --name '^Tovik$' 2>/dev/null | tail -n1) || true
    if [[ -n $window ]]; then
      got=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ {printf "%s ", $2}') || true
      [[ $got == "$1 " ]] && return 0
    fi
    sleep 0.1
  done
  return 1
}
fail() {
  echo "$1: window at X Y WIDTH HEIGHT = ${got}, wanted $2"
  cat "$work/log"
  exit 1
}
# F11 over the window; pressed again only while the window has not changed (an early key can go
# unseen before the window takes the keyboard), so it never toggles twice.
press_f11_until() {
  for _ in 1 2 3 4 5; do
    xdotool mousemove 800 450 key F11
    has_geometry "$1" 2 && return 0
  done
  fail "$2" "$1"
}

has_geometry "0 0 1600 900" 15 || fail "started full screen" "0 0 1600 900"
press_f11_until "160 90 1280 720" "after F11"
press_f11_until "0 0 1600 900" "after F11 again"
echo "full screen covers the screen"
