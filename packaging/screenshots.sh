#!/usr/bin/env bash
# The metainfo's screenshots, taken from headless runs of the app on its content: the home menu,
# an action song playing, and a memory game. 1280x720, as the metainfo says.
#   screenshots.sh TOVIK CONTENT_DIR OUT_DIR
set -euo pipefail
tovik=$1
content=$2
out=$3
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

shot() {
  local name=$1 scene=$2 script=$3
  printf '%s\nscreenshot %s\n' "$script" "$out/$name.png" >"$work/$name.script"
  SDL_AUDIODRIVER=dummy "$tovik" --headless --content "$content" --prefs "$work/$name.db" --seed 7 \
    --size 1280x720 --scene "$scene" --script "$work/$name.script" >"$work/$name.log" 2>&1 ||
    { cat "$work/$name.log" >&2; echo "screenshots: the $name run failed" >&2; exit 1; }
}
shot home GameScene "wait 4"
# Far enough into the song that a line of its words is lit.
shot song ActionSongs "wait 1
call ActionSongScript.PlaySong 1
wait 16"
shot game Unit1Game1ZebraPelmanism "wait 4"
echo "screenshots: $(ls "$out" | tr '\n' ' ')in $out"
