#!/usr/bin/env bash
# Installs what building and running the app needs, builds the app alone and its content, and
# starts it in a window.
# Extra arguments go to the app (see `tovik --help`).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_dir=${TOVIK_BUILD_DIR:-$TOVIK_ROOT/build}
tovik_setup_app "$build_dir"
exec "$build_dir/tovik" --content "$build_dir/content" "$@"
