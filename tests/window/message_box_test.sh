#!/usr/bin/env bash
# Started in a window on content whose home screen is damaged, the app says why in a window of its
# own (a parent sees no terminal), and ends once that window is closed.
#   message_box_test.sh TOVIK FIXTURE_CONTENT
set -euo pipefail
tovik=$1
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh" 640x360
cp -r "$2" "$work/content"
echo '{"objects": [{"name": "A", "components": [{"type": 1}]}]}' >"$work/content/scenes/GameScene.json"

SDL_AUDIODRIVER=dummy "$tovik" --content "$work/content" --prefs "$work/prefs.db" --size 640x360 >"$work/log" 2>&1 &
app=$!
box=''
for _ in $(seq 100); do
  box=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Tovik cannot start".*/\1/p' | head -n1)
  [[ -n $box ]] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
# Killed outright on a failure: a message window waits for its button, not for a signal.
fail() {
  echo "$1"
  cat "$work/log"
  kill -9 "$app" 2>/dev/null
  exit 1
}
[[ -n $box ]] || fail "no message window was shown"
xwininfo -id "$box" | grep -q 'Map State: IsViewable' || fail "the message window is not shown"
# The app's own window, which shows nothing usable, is gone.
! xwininfo -root -tree | grep -q '"Tovik": (' || fail "the app's window is still open"
kill -0 "$app" || fail "the app ended before the message was read"
xdotool key --window "$box" Return
code=0
wait "$app" || code=$?
app=''
((code == 1)) || { echo "the app ended with $code"; cat "$work/log"; exit 1; }
grep -q 'the home screen GameScene cannot be loaded' "$work/log" || { echo "stderr does not say why"; cat "$work/log"; exit 1; }
echo "the message was shown in a window, and the app ended when it was closed"
