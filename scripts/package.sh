#!/usr/bin/env bash
# Builds the Debian packages from debian/ with dpkg-buildpackage into build/deb: tovik (the app),
# tovik-data (its content) and tovik-dbgsym (the app's debug symbols), then checks them.
#   scripts/package.sh            build and check
#   scripts/package.sh --no-check build only
# The content is built into build/content (TOVIK_CONTENT_OUT elsewhere), where its stamps keep it
# from being built again.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_dir=${TOVIK_BUILD_DIR:-$TOVIK_ROOT/build}
tovik_install test
version=$(dpkg-parsechangelog -l "$TOVIK_ROOT/debian/changelog" -S Version)
out="$build_dir/deb"
src="$out/tovik-$version"
rm -rf "$out"
mkdir -p "$src"
# A copy of the source tree, so the package build leaves no trace in it.
tar -C "$TOVIK_ROOT" --exclude-vcs --exclude='./build*' --exclude='./obj-*' -cf - . | tar -C "$src" -xf -
export TOVIK_CONTENT_OUT=${TOVIK_CONTENT_OUT:-$build_dir/content}
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(tovik_jobs)" dpkg-buildpackage -us -uc -b >"$out/build.log" 2>&1) ||
  { tail -40 "$out/build.log"; echo "package.sh: dpkg-buildpackage failed (whole log: $out/build.log)" >&2; exit 1; }
rm -rf "$src"
changes="$out/tovik_${version}_$(dpkg --print-architecture).changes"
echo "packages: $(cd "$out" && ls -- *deb | tr '\n' ' ')(in $out)"
[[ "${1:-}" == "--no-check" ]] && exit 0
bash "$TOVIK_ROOT/scripts/check_package.sh" "$changes"
