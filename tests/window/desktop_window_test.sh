#!/usr/bin/env bash
# The window as a desktop sees it, on a 4K screen with no window manager and ALSA as the sound
# driver: its class is the one the menu entry names, its first size is four fifths of the screen
# in 16:9, and a missing sound card costs one line of the app's own, no libasound noise.
#   desktop_window_test.sh TOVIK FIXTURE_CONTENT DESKTOP_FILE
set -euo pipefail
tovik=$1
content=$2
desktop=$3
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh" 3840x2160

SDL_AUDIODRIVER=alsa "$tovik" --content "$content" --scene Fixture --prefs "$work/prefs.db" >"$work/log" 2>&1 &
app=$!
for _ in $(seq 100); do xprop -name Tovik WM_CLASS >"$work/class" 2>/dev/null && break; sleep 0.1; done
kill -0 "$app" || { echo "the app ended"; cat "$work/log"; exit 1; }

want=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[[ -n $want ]] || { echo "the menu entry names no window class"; exit 1; }
grep -qF "\"$want\"" "$work/class" || { echo "window class $(cat "$work/class"), menu entry $want"; exit 1; }

size=$(xwininfo -name Tovik | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')
[[ $size == 3072x1728 ]] || { echo "first window $size on a 3840x2160 screen"; exit 1; }

kill "$app" && wait "$app" 2>/dev/null || true
app=''
if grep -q '^ALSA lib' "$work/log"; then echo "libasound wrote to the log:"; cat "$work/log"; exit 1; fi
echo "class $want, $size, $(grep -c . "$work/log" || true) log lines"
