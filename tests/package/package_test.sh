#!/usr/bin/env bash
# Builds the Debian package from this build tree into a scratch folder and checks it.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build_dir=$1
source_dir=$2
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake -B "$out" >"$out/cpack.log") || { cat "$out/cpack.log"; exit 1; }
deb=$(find "$out" -maxdepth 1 -name 'tovik_*.deb')
[[ -n "$deb" ]] || { echo "package_test: cpack made no package" >&2; exit 1; }
bash "$source_dir/scripts/check_package.sh" "$deb"
