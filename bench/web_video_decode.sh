#!/usr/bin/env bash
# The browser's video decoders measured side by side: builds dav1d for the browser the way
# scripts/web.sh builds its libraries (Debian's source package, the version pinned in
# scripts/web-sources-bench.txt, kept in its cache), a small WebAssembly module around it
# (bench/web_video_decode.cpp, with the app's WebM reader), then runs bench/web_video_decode.mjs
# in headless Chromium. Prints its JSON; bench/measure.py's web group makes the table's rows.
#   bench/web_video_decode.sh [RUNS] [CLIP...]   3 runs of the content's reward video by default
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
runs=${1:-3}
shift || true
clips=("$@")
((${#clips[@]})) || clips=("${TOVIK_CONTENT:-$TOVIK_ROOT/build/content}/Video/Reward.webm")
cache=${TOVIK_WEB_CACHE:-$HOME/.cache/tovik-web}
out=${TOVIK_WEB_BUILD:-$TOVIK_ROOT/build-web}/bench-video
for clip in "${clips[@]}"; do [[ -f $clip ]] || { echo "web_video_decode: no clip $clip (build the content first)" >&2; exit 2; }; done

TOVIK_WEB_SOURCES=$TOVIK_ROOT/scripts/web-sources-bench.txt bash "$TOVIK_ROOT/scripts/web.sh" --deps >&2
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
rm -rf "$out"
mkdir -p "$out/clips"
em++ -O3 -msimd128 -std=c++20 -I"$TOVIK_ROOT/src" -I"$cache/prefix/include" "$TOVIK_ROOT/bench/web_video_decode.cpp" \
  "$TOVIK_ROOT/src/platform/video/webm_reader.cpp" "$cache/prefix/lib/libdav1d.a" -sMODULARIZE -sEXPORT_NAME=createBench \
  -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web -o "$out/video_decode.js" >&2
cp "$TOVIK_ROOT/bench/web_video_decode.html" "$out/index.html"
cp "${clips[@]}" "$out/clips/"
exec node "$TOVIK_ROOT/bench/web_video_decode.mjs" "$out" "$runs" "${clips[@]}"
