#!/usr/bin/env bash
# On an X server with no GPU (Xvfb) the window draws with SDL's software renderer: no OpenGL
# rasteriser is mapped, and the window still shows the scene and carries its icon.
#   software_window_test.sh TOVIK FIXTURE_CONTENT
set -euo pipefail
tovik=$1
content=$2
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh" 640x360
unset SDL_RENDER_DRIVER LIBGL_ALWAYS_SOFTWARE

SDL_AUDIODRIVER=dummy "$tovik" --content "$content" --scene Fixture --prefs "$work/prefs.db" --size 640x360 \
  >"$work/log" 2>&1 &
app=$!

# The window's picture: more than one colour once the scene is drawn, however long a loaded
# machine takes, while the app runs.
colours=0
until ((colours > 1)); do
  kill -0 "$app" 2>/dev/null || { echo "the app ended with the window blank"; cat "$work/log"; exit 1; }
  sleep 0.1
  import -window root "$work/shot.png" 2>/dev/null || continue
  colours=$(convert "$work/shot.png" -format '%k' info: 2>/dev/null || echo 0)
done
if grep -E 'libLLVM|/dri/|libGLX_mesa' "/proc/$app/maps" | awk '{print $6}' | sort -u | grep .; then
  echo "an OpenGL rasteriser is mapped in a window without a GPU"
  exit 1
fi
# The icon is set just after the first frame; a window manager shows it from then on.
until [[ $(xprop -name Tovik _NET_WM_ICON 2>/dev/null || true) == "_NET_WM_ICON(CARDINAL)"* ]]; do
  kill -0 "$app" 2>/dev/null || { echo "the app ended before its window had an icon"; cat "$work/log"; exit 1; }
  sleep 0.1
done
echo "drawn in software, $colours colours"
