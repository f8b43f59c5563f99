#!/usr/bin/env bash
# Builds Tovik for the browser into build-web/site/, a folder of static files any web server can
# serve: installs what is missing, builds the C libraries from Debian's source packages (once; they
# are kept in the cache), then the app to WebAssembly, and copies the content beside it.
#   scripts/web.sh            build
#   scripts/web.sh --serve    build, then serve the site on http://127.0.0.1:8080/ (PORT=N to change)
#   scripts/web.sh --deps     only the C libraries
#   scripts/web.sh --test     build, then run the browser tests (tests/web) in headless Chromium
# TOVIK_WEB_CACHE (default ~/.cache/tovik-web) keeps the sources and the built libraries;
# TOVIK_WEB_SOURCES (default scripts/web-sources.txt) lists the libraries to build;
# TOVIK_WEB_BUILD (default build-web) the app's build and the site.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
mode=${1:-build}
cache=${TOVIK_WEB_CACHE:-$HOME/.cache/tovik-web}
build_dir=${TOVIK_WEB_BUILD:-$TOVIK_ROOT/build-web}
prefix=$cache/prefix
jobs=$(tovik_jobs)
say() { echo "web: $*"; }
fail() { echo "web: $*" >&2; exit 1; }

bash "$TOVIK_ROOT/scripts/install.sh" web
if ! command -v npm >/dev/null; then
  sudo=()
  [[ $(id -u) -ne 0 ]] && sudo=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends nodejs npm
fi
# The browser tests' driver, from npm at the versions its lock file pins (no browser of its own).
node_dir=$TOVIK_ROOT/tests/web
if [[ ! -f "$node_dir/node_modules/.package-lock.json" || "$node_dir/package-lock.json" -nt "$node_dir/node_modules/.package-lock.json" ]]; then
  (cd "$node_dir" && npm ci --no-audit --no-fund --loglevel=error)
fi

# Debian's emscripten runs its JavaScript tools on node with Debian's node modules (acorn), which a
# Node.js from elsewhere does not look in by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# Debian's source packages come through a private list of the machine's own Debian mirrors, so the
# machine's apt set-up is left as it is.
apt_private() {
  local dir=$cache/apt
  mkdir -p "$dir/lists/partial"
  local list=$dir/sources.list
  if [[ ! -s "$list" ]]; then
    local mirrors
    mirrors=$( (cat /etc/apt/sources.list 2>/dev/null | awk '$1 == "deb" {print $2, $3, $4}'
      for f in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$f" ]] || continue
        awk 'BEGIN{RS=""} /Types:[^\n]*deb/ {u=""; s=""; c=""
          n=split($0, l, "\n"); for (i=1;i<=n;i++) { split(l[i], kv, ": ");
            if (kv[1]=="URIs") u=kv[2]; if (kv[1]=="Suites") s=kv[2]; if (kv[1]=="Components") c=kv[2] }
          split(s, ss, " "); for (j in ss) print u, ss[j], c}' "$f"
      done) | grep -E 'debian' | sort -u)
    [[ -n "$mirrors" ]] || fail "no Debian mirror found in /etc/apt/sources.list*"
    awk '{print "deb-src", $0}' <<<"$mirrors" >"$list"
  fi
  apt_opts=(-o "Dir::Etc::sourcelist=$list" -o Dir::Etc::sourceparts=/nonexistent -o "Dir::State::Lists=$dir/lists"
    -o Debug::NoLocking=1)
  if [[ -z $(find "$dir/lists" -maxdepth 1 -name '*Sources*' -mmin -1440 2>/dev/null | head -1) ]]; then
    apt-get "${apt_opts[@]}" update -q >"$dir/update.log" 2>&1 || { cat "$dir/update.log"; fail "apt-get update of the source lists failed"; }
  fi
}

# Unpacks PACKAGE=VERSION under $cache/src once; prints the source folder.
fetch_source() {
  local pkg=$1 version=$2
  local plain=${version#*:}
  local dir=$cache/src/$pkg-$plain
  if [[ ! -f "$dir/.unpacked" ]]; then
    [[ -n "${apt_opts:-}" ]] || apt_private
    rm -rf "$dir" "$cache/src/dl-$pkg"
    mkdir -p "$cache/src/dl-$pkg"
    (cd "$cache/src/dl-$pkg" && apt-get "${apt_opts[@]}" source --download-only -q "$pkg=$version" >download.log 2>&1) ||
      { cat "$cache/src/dl-$pkg/download.log" >&2; fail "could not fetch the source of $pkg $version"; }
    (cd "$cache/src/dl-$pkg" && dpkg-source --no-check -x ./*.dsc "$dir" >unpack.log 2>&1) ||
      { cat "$cache/src/dl-$pkg/unpack.log" >&2; fail "could not unpack $pkg $version"; }
    rm -rf "$cache/src/dl-$pkg"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# CMake cannot read a type's size from a WebAssembly object (it finds nonsense): the sizes of
# wasm32 are given under the names the libraries' checks use.
wasm32_sizes=(-DSIZE_T=4 -DHAVE_SIZE_T=TRUE -DINT16_SIZE=2 -DUINT16_SIZE=2 -DU_INT16_SIZE=2 -DINT32_SIZE=4
  -DUINT32_SIZE=4 -DU_INT32_SIZE=4 -DINT64_SIZE=8 -DSHORT_SIZE=2 -DINT_SIZE=4 -DLONG_SIZE=4 -DLONG_LONG_SIZE=8)

# A CMake project into $prefix.
cmake_dep() {
  local src=$1 name=$2
  shift 2
  emcmake cmake "${wasm32_sizes[@]}" -S "$src" -B "$cache/build/$name" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_POLICY_DEFAULT_CMP0074=NEW "$@" >"$cache/build/$name.log" 2>&1 &&
    cmake --build "$cache/build/$name" -j "$jobs" >>"$cache/build/$name.log" 2>&1 &&
    cmake --install "$cache/build/$name" >>"$cache/build/$name.log" 2>&1
}

# A Meson project into $prefix, for emscripten as the host machine.
meson_dep() {
  local src=$1 name=$2
  shift 2
  local cross=$cache/build/emscripten.meson
  printf '%s\n' "[binaries]" "c = 'emcc'" "cpp = 'em++'" "ar = 'emar'" "[host_machine]" "system = 'emscripten'" \
    "cpu_family = 'wasm32'" "cpu = 'wasm32'" "endian = 'little'" >"$cross"
  rm -rf "$cache/build/$name"
  meson setup "$cache/build/$name" "$src" --cross-file "$cross" --prefix "$prefix" --libdir lib --buildtype release \
    --default-library static "$@" >"$cache/build/$name.log" 2>&1 &&
    ninja -C "$cache/build/$name" -j "$jobs" >>"$cache/build/$name.log" 2>&1 &&
    ninja -C "$cache/build/$name" install >>"$cache/build/$name.log" 2>&1
}

build_dep() {
  local pkg=$1 src=$2
  case $pkg in
    # Debian's zlib source lacks the Windows files its CMake project names.
    zlib) (cd "$src" && CHOST=wasm32 emconfigure ./configure --static --prefix="$prefix" >"$cache/build/zlib.log" 2>&1 &&
      emmake make -j "$jobs" install >>"$cache/build/zlib.log" 2>&1) ;;
    libpng1.6) cmake_dep "$src" libpng -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF ;;
    libdeflate)
      if [[ -f "$src/CMakeLists.txt" ]]; then
        cmake_dep "$src" libdeflate -DLIBDEFLATE_BUILD_SHARED_LIB=OFF -DLIBDEFLATE_BUILD_GZIP=OFF
      else
        (cd "$src" && emmake make -j "$jobs" libdeflate.a CC=emcc AR=emar DISABLE_SHARED=1 >"$cache/build/libdeflate.log" 2>&1 &&
          mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" && cp libdeflate.a "$prefix/lib/" && cp libdeflate.h "$prefix/include/" &&
          printf 'prefix=%s\nName: libdeflate\nDescription: libdeflate\nVersion: %s\nLibs: -L${prefix}/lib -ldeflate\nCflags: -I${prefix}/include\n' \
            "$prefix" "${3%%-*}" >"$prefix/lib/pkgconfig/libdeflate.pc")
      fi ;;
    freetype) cmake_dep "$src" freetype -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
      -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON ;;
    harfbuzz) cmake_dep "$src" harfbuzz -DHB_HAVE_FREETYPE=ON -DHB_BUILD_SUBSET=OFF -DHB_HAVE_GLIB=OFF -DHB_HAVE_ICU=OFF ;;
    libsdl2) cmake_dep "$src" sdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF ;;
    libsdl2-ttf) cmake_dep "$src" sdl2_ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=ON -DSDL2TTF_SAMPLES=OFF ;;
    libogg) cmake_dep "$src" ogg -DINSTALL_DOCS=OFF ;;
    libvorbis) cmake_dep "$src" vorbis ;;
    libzstd) cmake_dep "$src/build/cmake" zstd -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
      -DZSTD_MULTITHREAD_SUPPORT=OFF ;;
    nlohmann-json3) mkdir -p "$prefix/include" && cp -r "$src/single_include/nlohmann" "$prefix/include/" ;;
    # No assembly (it has none for WebAssembly), but the compiler's own SIMD, which every current
    # browser runs and which decodes half as fast again; 8-bit pictures only, as the clips are.
    dav1d) meson_dep "$src" dav1d -Denable_asm=false -Denable_tools=false -Denable_tests=false -Denable_examples=false \
      -Dbitdepths=8 -Dlogging=false -Dc_args=-msimd128 ;;
    *) fail "no recipe for $pkg" ;;
  esac
}

# The lines of build_dep's case for PACKAGE, with what every CMake recipe shares.
recipe_of() {
  sed -n "/^build_dep()/,/^}/p" "${BASH_SOURCE[0]}" | awk -v p="    $1)" 'index($0, p) == 1 {on = 1} on {print} on && /;;$/ {exit}'
  sed -n '/^wasm32_sizes=/,/^}/p' "${BASH_SOURCE[0]}"
}

build_deps() {
  mkdir -p "$cache/src" "$cache/build" "$prefix"
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:$prefix/share/pkgconfig
  local emcc_version
  # All of it read: emcc stops with a broken pipe when a reader leaves after its first line.
  emcc_version=$(emcc --version | sed -n 1p)
  while read -r pkg version; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    # A library is rebuilt when its version, the compiler or this script's recipe for it changes.
    local stamp="$prefix/.built-$pkg"
    local want="$version $(recipe_of "$pkg" | sha1sum | cut -c1-12) $emcc_version"
    [[ -f "$stamp" && $(cat "$stamp") == "$want" ]] && continue
    local src
    src=$(fetch_source "$pkg" "$version")
    say "building $pkg $version"
    build_dep "$pkg" "$src" "$version" || { tail -40 "$cache/build/"*.log 2>/dev/null | tail -60 >&2; fail "building $pkg failed (logs in $cache/build)"; }
    echo "$want" >"$stamp"
  done <"${TOVIK_WEB_SOURCES:-$TOVIK_ROOT/scripts/web-sources.txt}"
}

build_deps
[[ $mode == --deps ]] && exit 0

# The content: the desktop build's, built first if it is not there.
content=${TOVIK_CONTENT:-$TOVIK_ROOT/build/content}
if [[ ! -f "$content/scenes/GameScene.json" ]]; then
  bash "$TOVIK_ROOT/scripts/install.sh"
  say "building the content into $content"
  /usr/bin/python3 "$TOVIK_ROOT/tools/content/build.py" --out "$content" --jobs "$jobs"
fi

say "building the app"
mkdir -p "$build_dir"
emcmake cmake -S "$TOVIK_ROOT" -B "$build_dir/app" -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_ROOT_PATH="$prefix" >"$build_dir/configure.log" 2>&1 || { cat "$build_dir/configure.log"; fail "configuring failed"; }
cmake --build "$build_dir/app" -j "$jobs"

site=$build_dir/site
say "making the site in $site"
rm -rf "$site.new"
mkdir -p "$site.new/icons"
cp "$TOVIK_ROOT"/web/index.html "$TOVIK_ROOT"/web/app.js "$TOVIK_ROOT"/web/manifest.webmanifest "$site.new/"
cp "$build_dir/app/tovik.js" "$build_dir/app/tovik.wasm" "$site.new/"
for size in 192 512; do node "$build_dir/app/tovik_icon.js" "$size" "$site.new/icons/$size.png"; done
# The content build's bookkeeping stays behind; the font the desktop takes from the system comes along.
mkdir -p "$site.new/content"
cp -a "$content/." "$site.new/content/"
rm -rf "$site.new/content/.stamps" "$site.new/content/.checks"
mkdir -p "$site.new/content/Fonts"
cp /usr/share/fonts/truetype/andika/Andika-Regular.ttf /usr/share/fonts/truetype/andika/Andika-Bold.ttf "$site.new/content/Fonts/"
cp -r "$build_dir/app/locale" "$site.new/content/locale"
node "$build_dir/app/tovik_site_list.js" "$site.new/content" >"$site.new/content/files.json"
# A new build is a new offline copy: the service worker's version is the site's own checksum.
version=$(cd "$site.new" && find . -type f -print0 | sort -z | xargs -0 sha1sum | sha1sum | cut -c1-16)
sed "s/@VERSION@/$version/" "$TOVIK_ROOT/web/sw.js" >"$site.new/sw.js"
rm -rf "$site"
mv "$site.new" "$site"
say "built $site (version $version)"

if [[ $mode == --test ]]; then
  TOVIK_WEB_SITE=$site node --test "$TOVIK_ROOT/tests/web/"
  exit
fi
if [[ $mode == --serve ]]; then
  port=${PORT:-8080}
  say "serving $site on http://127.0.0.1:$port/ (Ctrl+C ends it)"
  exec node "$TOVIK_ROOT/web/serve.mjs" "$site" "$port"
fi
