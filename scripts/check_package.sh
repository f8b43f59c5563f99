#!/usr/bin/env bash
# Checks the Debian packages of one dpkg-buildpackage run: their fields and file lists, installs them
# with dpkg into a scratch root, starts the installed app there, purges them again, and runs lintian.
#   scripts/check_package.sh CHANGES [--no-lintian]
set -euo pipefail
changes=$(realpath "$1")
run_lintian=1
[[ "${2:-}" == "--no-lintian" ]] && run_lintian=0
fail() { echo "check_package: $*" >&2; exit 1; }
dir=${changes%/*}
version=$(sed -n 's/^Version: //p' "$changes")
arch=$(dpkg --print-architecture)
app_deb="$dir/tovik_${version}_${arch}.deb"
data_deb="$dir/tovik-data_${version}_all.deb"
# debhelper names it .deb; other tools .ddeb.
ddeb=$(ls "$dir/tovik-dbgsym_${version}_${arch}".*deb 2>/dev/null | head -1)
[[ -n "$ddeb" ]] || fail "no debug symbols package tovik-dbgsym_${version}_${arch}"
for f in "$app_deb" "$data_deb"; do [[ -f "$f" ]] || fail "not made: $(basename "$f")"; done

field() { dpkg-deb -f "$1" "$2"; }
[[ $(field "$app_deb" Architecture) == "$arch" && $(field "$data_deb" Architecture) == all ]] ||
  fail "the app must be of the machine's architecture and the content of all"
depends=$(field "$app_deb" Depends)
# Worked out from the linked libraries, so a lost shlibs substitution shows here.
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libpng16-16 libdav1d libopus0 libsqlite3-0 libstdc++6 libc6 fonts-sil-andika "tovik-data (= $version)"; do
  [[ "$depends" == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# FFmpeg is a tool of the content build only; pictures are PNG only and sounds Ogg Vorbis.
for lib in libav libsw libjpeg libopusfile; do
  [[ "$depends" != *"$lib"* ]] || fail "Depends names $lib, which the app does not use: $depends"
done
[[ $(field "$app_deb" Recommends) == *xdg-utils* ]] || fail "the app does not recommend xdg-utils, which opens the about page"

list() { dpkg-deb -c "$1" | awk '{print $6}'; }
app_files=$(list "$app_deb")
data_files=$(list "$data_deb")
for f in ./usr/bin/tovik ./usr/share/applications/app.tovik.Tovik.desktop \
  ./usr/share/metainfo/app.tovik.Tovik.metainfo.xml ./usr/share/man/man1/tovik.1.gz \
  ./usr/share/doc/tovik/copyright ./usr/share/doc/tovik/changelog.gz \
  ./usr/share/icons/hicolor/48x48/apps/tovik.png ./usr/share/icons/hicolor/256x256/apps/tovik.png \
  ./usr/share/doc/tovik/scripts.md ./usr/share/locale/fr/LC_MESSAGES/tovik.mo ./usr/share/locale/zh_CN/LC_MESSAGES/tovik.mo; do
  grep -qxF "$f" <<<"$app_files" || fail "tovik lacks $f"
done
for f in ./usr/share/tovik/content/app.json ./usr/share/tovik/content/scenes/GameScene.json \
  ./usr/share/tovik/content/templates/SettingsPanel.json ./usr/share/doc/tovik-data/copyright \
  ./usr/share/tovik/screenshots/home.png ./usr/share/tovik/screenshots/song.png ./usr/share/tovik/screenshots/game.png; do
  grep -qxF "$f" <<<"$data_files" || fail "tovik-data lacks $f"
done
stray=$(grep -E '^\./usr/share/tovik/' <<<"$app_files" || true)
[[ -z "$stray" ]] || fail "content in the architecture-dependent package: $(head -3 <<<"$stray")"
stray=$(grep -vE '^\./(usr/(share/(tovik|doc|lintian)(/.*)?|share/)?)?$' <<<"$data_files" || true)
[[ -z "$stray" ]] || fail "tovik-data holds more than content: $(head -3 <<<"$stray")"
# The content build's bookkeeping folders stay in the build tree.
bookkeeping=$(grep -E '^\./usr/share/tovik/.*/\.(stamps|checks)(/|$)' <<<"$data_files" || true)
[[ -z "$bookkeeping" ]] || fail "the content build's bookkeeping is packaged: $(head -3 <<<"$bookkeeping")"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$scratch/home"
touch "$root/var/lib/dpkg/status"
dpkg_root=(fakeroot dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null)
"${dpkg_root[@]}" -i "$data_deb" "$app_deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not install them"; }

app="$root/usr/bin/tovik"
if readelf -S "$app" | grep -qE '\.debug_info|\.symtab'; then fail "the installed binary is not stripped"; fi
build_id=$(readelf -n "$app" | awk '/Build ID:/ {print $3}')
[[ -n "$build_id" ]] || fail "the installed binary has no build id"
grep -qxF "./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$(list "$ddeb")" ||
  fail "the debug symbols package lacks the binary's debug information (build id $build_id)"
# The package was built in a copy of the source under the changes file's folder.
if grep -qaF "$dir/" "$app"; then fail "the installed binary names the folder it was built in"; fi
[[ $("$app" --version) == "tovik $version" ]] || fail "--version printed $("$app" --version)"
# No flags: the installed app must find its content beside itself and keep its store in the
# user's data folder; the intro is a video.
(unset TOVIK_CONTENT XDG_DATA_HOME; HOME="$scratch/home" SDL_AUDIODRIVER=dummy \
  "$app" --headless --frames 3 >"$scratch/run.log" 2>&1) || { cat "$scratch/run.log"; fail "the installed app did not start"; }
[[ -f "$scratch/home/.local/share/tovik/preferences.db" ]] || fail "no store in the user's data folder"
if grep -q "cannot be" "$scratch/run.log"; then cat "$scratch/run.log"; fail "the installed app could not play the intro"; fi

desktop-file-validate "$root/usr/share/applications/app.tovik.Tovik.desktop"
appstreamcli validate --no-net --explain "$root/usr/share/metainfo/app.tovik.Tovik.metainfo.xml"

"${dpkg_root[@]}" --purge tovik tovik-data >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; fail "dpkg could not purge them"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var/lib/dpkg*' -not -type d)
[[ -z "$left" ]] || fail "purging the packages left: $left"

if ((run_lintian)); then
  lintian --pedantic --fail-on error,warning --display-info "$changes"
fi
echo "check_package: $(basename "$app_deb"), $(basename "$data_deb") and $(basename "$ddeb") are fine"
