#!/usr/bin/env bash
# Checks a built Debian package of Tovik: its metadata and file list, installs it with dpkg into a
# scratch root, starts the installed app there, removes it again, and runs the validators.
#   scripts/check_package.sh DEB [--no-lintian]
set -euo pipefail
deb=$(realpath "$1")
run_lintian=1
[[ "${2:-}" == "--no-lintian" ]] && run_lintian=0
fail() { echo "check_package: $*" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == tovik ]] || fail "package name is $(field Package)"
version=$(field Version)
[[ $(basename "$deb") == "tovik_${version}_$(field Architecture).deb" ]] || fail "file name $(basename "$deb") does not match its fields"
depends=$(field Depends)
# Worked out from the linked libraries, so a lost SHLIBDEPS shows here.
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libpng16-16 libjpeg62-turbo libdav1d6 libopus0 libsqlite3-0 libstdc++6 fonts-sil-andika; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# FFmpeg is a tool of the content build only.
[[ "$depends" != *libav* && "$depends" != *libsw* ]] || fail "Depends names FFmpeg: $depends"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in ./usr/bin/tovik \
  ./usr/share/applications/app.tovik.Tovik.desktop \
  ./usr/share/metainfo/app.tovik.Tovik.metainfo.xml \
  ./usr/share/man/man1/tovik.1.gz \
  ./usr/share/doc/tovik/copyright ./usr/share/doc/tovik/changelog.gz \
  ./usr/share/icons/hicolor/48x48/apps/tovik.png ./usr/share/icons/hicolor/256x256/apps/tovik.png \
  ./usr/share/tovik/content/app.json ./usr/share/tovik/content/scenes/GameScene.json \
  ./usr/share/tovik/content/templates/SettingsPanel.json; do
  grep -qxF "$f" <<<"$files" || fail "missing $f"
done
allowed='^\./(usr/(bin/|bin/tovik|share/|share/doc/|share/doc/tovik(/.*)?|share/(applications|metainfo|man|icons|lintian|tovik)(/.*)?)?)?$'
stray=$(grep -vE "$allowed" <<<"$files" || true)
[[ -z "$stray" ]] || fail "files outside the app's folders: $stray"
# The content build's bookkeeping folders stay in the build tree.
bookkeeping=$(grep -E '^\./usr/share/tovik/.*/\.(stamps|checks)(/|$)' <<<"$files" || true)
[[ -z "$bookkeeping" ]] || fail "the content build's bookkeeping is packaged: $(head -3 <<<"$bookkeeping")"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$scratch/home"
touch "$root/var/lib/dpkg/status"
dpkg_root=(fakeroot dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null)
"${dpkg_root[@]}" -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not install it"; }

app="$root/usr/bin/tovik"
if readelf -S "$app" | grep -qE '\.debug_info|\.symtab'; then fail "the installed binary is not stripped"; fi
# Its debug information is kept, in the debug symbols package made beside it.
ddeb="${deb%/*}/tovik-dbgsym_${version}_$(field Architecture).ddeb"
[[ -f "$ddeb" ]] || fail "no debug symbols package $(basename "$ddeb")"
build_id=$(readelf -n "$app" | awk '/Build ID:/ {print $3}')
[[ -n "$build_id" ]] || fail "the installed binary has no build id"
debug_files=$(dpkg-deb -c "$ddeb" | awk '{print $6}')
grep -qxF "./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$debug_files" ||
  fail "the debug symbols package lacks the binary's debug information (build id $build_id)"
[[ $("$app" --version) == "tovik $version" ]] || fail "--version printed $("$app" --version)"
# No flags: the installed app must find its content beside itself and keep its store in the
# user's data folder.
(unset TOVIK_CONTENT XDG_DATA_HOME; HOME="$scratch/home" SDL_AUDIODRIVER=dummy \
  "$app" --headless --scene GameScene --frames 3 >"$scratch/run.log" 2>&1) || { cat "$scratch/run.log"; fail "the installed app did not start"; }
[[ -f "$scratch/home/.local/share/tovik/preferences.db" ]] || fail "no store in the user's data folder"
# The intro is a video: the installed app must play it.
(unset TOVIK_CONTENT XDG_DATA_HOME; HOME="$scratch/home" SDL_AUDIODRIVER=dummy \
  "$app" --headless --frames 3 >"$scratch/run.log" 2>&1) || { cat "$scratch/run.log"; fail "the installed app did not play the intro"; }
if grep -q "cannot be" "$scratch/run.log"; then cat "$scratch/run.log"; fail "the installed app could not play the intro"; fi

desktop-file-validate "$root/usr/share/applications/app.tovik.Tovik.desktop"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/app.tovik.Tovik.metainfo.xml"

"${dpkg_root[@]}" -r tovik >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not remove it"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -type f)
[[ -z "$left" ]] || fail "removing the package left: $left"

if ((run_lintian)); then
  lintian --fail-on error,warning --display-info "$deb"
fi
echo "check_package: $(basename "$deb") is fine"
