#!/usr/bin/env bash
# Headless screenshots of every scene at three screen shapes, and a byte-for-byte comparison of two
# such sets, so a change that should not alter what the child sees can show that it does not.
#   scripts/scene_shots.sh take OUT_DIR [BUILD_DIR [CONTENT_DIR]]   one PNG per scene and size into OUT_DIR
#   scripts/scene_shots.sh compare BEFORE_DIR AFTER_DIR
# BUILD_DIR (default ./build) holds the tovik binary; CONTENT_DIR (default BUILD_DIR/content) the
# content, so two binaries can be compared on the same content. Each run starts on a fresh store
# with a fixed seed; TOVIK_SHOT_FRAMES (default 240, four seconds of app time) is where every
# screen's entrance has settled. TOVIK_JOBS caps the parallel runs.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sizes=(1920x1080 1024x768 2340x1080)
frames=${TOVIK_SHOT_FRAMES:-240}
seed=7

usage() {
  sed -n '2,9p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

take() {
  local out=$1 build=${2:-$root/build}
  local tovik=$build/tovik content=${3:-$build/content}
  [[ -x "$tovik" ]] || { echo "no tovik binary in $build" >&2; exit 2; }
  [[ -d "$content/scenes" ]] || { echo "no scenes folder in $content" >&2; exit 2; }
  mkdir -p "$out"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  local jobs=() scene size failed=0
  for scene in "$content"/scenes/*.json; do
    scene=$(basename "$scene" .json)
    for size in "${sizes[@]}"; do
      jobs+=("$scene $size")
    done
  done
  printf '%s\n' "${jobs[@]}" |
    TOVIK=$tovik CONTENT=$content OUT=$out WORK=$work FRAMES=$frames SEED=$seed \
      xargs -P "${TOVIK_JOBS:-4}" -L 1 bash -c '
        name="$0-$1"
        if ! "$TOVIK" --headless --content "$CONTENT" --prefs "$WORK/$name.db" --scene "$0" \
            --size "$1" --frames "$FRAMES" --seed "$SEED" --screenshot "$OUT/$name.png" \
            >"$WORK/$name.log" 2>&1; then
          echo "$name: tovik failed" >&2
          tail -n 5 "$WORK/$name.log" >&2
          exit 1
        fi' || failed=1
  echo "$(find "$out" -name '*.png' | wc -l) screenshots in $out"
  return $failed
}

compare() {
  local before=$1 after=$2 differ=0 missing=0 same=0 file name
  [[ -d "$before" && -d "$after" ]] || { echo "no such folder: $before or $after" >&2; exit 2; }
  shopt -s nullglob
  for file in "$before"/*.png; do
    name=$(basename "$file")
    if [[ ! -f "$after/$name" ]]; then
      echo "missing: $name"
      missing=$((missing + 1))
    elif cmp -s "$file" "$after/$name"; then
      same=$((same + 1))
    else
      echo "differs: $name"
      differ=$((differ + 1))
    fi
  done
  for file in "$after"/*.png; do
    [[ -f "$before/$(basename "$file")" ]] || { echo "new: $(basename "$file")"; missing=$((missing + 1)); }
  done
  echo "$same identical, $differ differ, $missing missing or new"
  [[ $differ == 0 && $missing == 0 && $same -gt 0 ]]
}

case "${1:-}" in
  take) [[ $# -ge 2 && $# -le 4 ]] || usage; take "${@:2}" ;;
  compare) [[ $# == 3 ]] || usage; compare "$2" "$3" ;;
  *) usage ;;
esac
