#!/usr/bin/env bash
# Installs this build tree into a scratch root as the Debian package build does, splits it into the
# binary packages by their debian/*.install lists, and checks what each would hold and that the
# staged app starts on its own. (scripts/package.sh builds the real packages and checks those.)
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build_dir=$1
source_dir=$2
fail() { echo "package_test: $*" >&2; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stage="$scratch/stage"
DESTDIR="$stage" cmake --install "$build_dir" --prefix /usr >"$scratch/install.log" 2>&1 || { cat "$scratch/install.log"; fail "cmake --install failed"; }

# Every installed file goes to exactly one package, as dh_install and dh_missing would have it.
declare -A owner
for list in "$source_dir"/debian/*.install; do
  pkg=$(basename "$list" .install)
  while read -r pattern; do
    [[ -z "$pattern" ]] && continue
    matched=0
    for path in "$stage"/$pattern; do
      [[ -e "$path" ]] || continue
      matched=1
      while read -r f; do
        rel=${f#"$stage"/}
        [[ -z "${owner[$rel]:-}" ]] || fail "$rel is in both ${owner[$rel]} and $pkg"
        owner[$rel]=$pkg
      done < <(find "$path" -type f)
    done
    ((matched)) || fail "$pkg's line $pattern matches nothing installed"
  done <"$list"
done
while read -r f; do
  rel=${f#"$stage"/}
  [[ -n "${owner[$rel]:-}" ]] || fail "installed but in no package: $rel"
done < <(find "$stage" -type f)

expect() {
  [[ "${owner[$2]:-}" == "$1" ]] || fail "$2 should be in $1 (is in '${owner[$2]:-none}')"
}
for f in usr/bin/tovik usr/share/applications/app.tovik.Tovik.desktop usr/share/metainfo/app.tovik.Tovik.metainfo.xml \
  usr/share/man/man1/tovik.1 usr/share/icons/hicolor/48x48/apps/tovik.png; do
  expect tovik "$f"
done
for f in usr/share/tovik/content/app.json usr/share/tovik/content/scenes/GameScene.json; do
  expect tovik-data "$f"
done
for rel in "${!owner[@]}"; do
  [[ "${owner[$rel]}" != tovik-data || "$rel" == usr/share/tovik/* ]] || fail "tovik-data, architecture-independent, holds $rel"
  [[ "${owner[$rel]}" != tovik || "$rel" != usr/share/tovik/* ]] || fail "tovik, architecture-dependent, holds content: $rel"
  [[ "$rel" != */.stamps/* && "$rel" != */.checks/* ]] || fail "the content build's bookkeeping is installed: $rel"
done

# A tree configured before its content folder became a link (content built elsewhere, linked in)
# installs the files behind the link, not the link, and still leaves out the content build's stamps.
linked="$scratch/linked"
mkdir -p "$linked/content/scenes" "$linked/content/.stamps"
echo '{}' >"$linked/content/app.json"
touch "$linked/content/.stamps/app.json"
cmake -S "$source_dir" -B "$linked/build" -DTOVIK_TESTS=OFF -DTOVIK_BENCH=OFF -DTOVIK_CONTENT_DIR="$linked/build/content" \
  >"$linked/log" 2>&1 || { cat "$linked/log"; fail "configuring a tree for linked content failed"; }
ln -s "$linked/content" "$linked/build/content"
DESTDIR="$linked/stage" cmake --install "$linked/build" --prefix /usr --component content >>"$linked/log" 2>&1 ||
  { cat "$linked/log"; fail "installing linked content failed"; }
installed="$linked/stage/usr/share/tovik/content"
[[ ! -L "$installed" && -f "$installed/app.json" ]] || fail "a link to the content made after configuring is installed as a link"
[[ ! -e "$installed/.stamps" ]] || fail "the content build's stamps are installed from linked content"

# The staged app finds its content and video plugin beside itself, with no flag.
mkdir -p "$scratch/home"
(unset TOVIK_CONTENT XDG_DATA_HOME; HOME="$scratch/home" SDL_AUDIODRIVER=dummy \
  "$stage/usr/bin/tovik" --headless --frames 3 >"$scratch/run.log" 2>&1) || { cat "$scratch/run.log"; fail "the staged app did not start"; }
if grep -q "cannot be" "$scratch/run.log"; then cat "$scratch/run.log"; fail "the staged app could not play the intro"; fi
desktop-file-validate "$stage/usr/share/applications/app.tovik.Tovik.desktop"
appstreamcli validate --no-net --explain "$stage/usr/share/metainfo/app.tovik.Tovik.metainfo.xml" >"$scratch/as.log" 2>&1 ||
  { cat "$scratch/as.log"; fail "the metainfo does not validate"; }
echo "package_test: ${#owner[@]} files, each in one package"
