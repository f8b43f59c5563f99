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

# The window's picture: more than one colour once the scene is drawn.
colours=0
for _ in $(seq 100); do
  if import -window root "$work/shot.png" 2>/dev/null; then
    colours=$(convert "$work/shot.png" -format '%k' info: 2>/dev/null || echo 0)
    ((colours > 1)) && break
  fi
  sleep 0.1
done
((colours > 1)) || { echo "the window stayed blank"; cat "$work/log"; exit 1; }
kill -0 "$app" || { echo "the app ended"; cat "$work/log"; exit 1; }
if grep -E 'libLLVM|/dri/|libGLX_mesa' "/proc/$app/maps" | awk '{print $6}' | sort -u | grep .; then
  echo "an OpenGL rasteriser is mapped in a window without a GPU"
  exit 1
fi
# The icon is set just after the first frame; a window manager shows it from then on.
icon=no
for _ in $(seq 50); do
  property=$(xprop -name Tovik _NET_WM_ICON 2>/dev/null || true)
  [[ $property == "_NET_WM_ICON(CARDINAL)"* ]] && { icon=yes; break; }
  sleep 0.1
done
[[ $icon == yes ]] || { echo "the window has no icon"; exit 1; }
echo "drawn in software, $colours colours"
