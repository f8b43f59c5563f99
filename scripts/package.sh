#!/usr/bin/env bash
# Builds the Debian package build/tovik_<version>_<arch>.deb (the app, its content, desktop entry,
# icons, AppStream metainfo and manual page) and its debug symbols package tovik-dbgsym_*.ddeb,
# and runs its checkers over it.
#   scripts/package.sh            build and check
#   scripts/package.sh --no-check build only
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_dir=${TOVIK_BUILD_DIR:-$TOVIK_ROOT/build}
tovik_setup "$build_dir"
(cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake -B "$build_dir" >/dev/null)
rm -rf "$build_dir/_CPack_Packages"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
deb="$build_dir/tovik_${version}_$(dpkg --print-architecture).deb"
[[ -f "$deb" ]] || { echo "package.sh: $deb was not made" >&2; exit 1; }
echo "package: $deb"
echo "debug symbols: ${deb%/*}/tovik-dbgsym_${version}_$(dpkg --print-architecture).ddeb"
[[ "${1:-}" == "--no-check" ]] && exit 0
bash "$TOVIK_ROOT/scripts/check_package.sh" "$deb"
