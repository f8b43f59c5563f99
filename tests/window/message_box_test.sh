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
fail() {
  echo "$1"
  cat "$work/log"
  exit 1
}
# The window tree, walked again when a window goes while it is being walked.
tree() {
  local t
  until t=$(xwininfo -root -tree 2>/dev/null); do sleep 0.1; done
  printf '%s\n' "$t"
}
# However long a loaded machine takes to show the box, until the app ends without one.
box=''
until [[ -n $box ]] && xwininfo -id "$box" 2>/dev/null | grep -q 'Map State: IsViewable'; do
  kill -0 "$app" 2>/dev/null || fail "the app ended without showing a message window"
  box=$(tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Tovik cannot start".*/\1/p' | head -n1)
  sleep 0.1
done
# The app's own window, which shows nothing usable, is gone.
[[ $(tree) != *'"Tovik": ('* ]] || fail "the app's window is still open"
kill -0 "$app" 2>/dev/null || fail "the app ended before the message was read"
# A box can be shown a moment before it takes keys, and a Return sent then is lost: it is pressed
# again until the app ends.
while kill -0 "$app" 2>/dev/null; do
  xdotool key --window "$box" Return 2>/dev/null || true
  sleep 0.5
done
code=0
wait "$app" || code=$?
app=''
((code == 1)) || fail "the app ended with $code"
grep -q 'the home screen GameScene cannot be loaded' "$work/log" || fail "stderr does not say why"
echo "the message was shown in a window, and the app ended when it was closed"
