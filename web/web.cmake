# The browser build (emcmake, from scripts/web.sh): the same runtime, controllers and content,
# compiled to WebAssembly against the C libraries scripts/web.sh built from Debian's sources.
# Threads are left out (see src/platform/core/threads.h).
find_package(PkgConfig REQUIRED)
# SDL2_ttf's CMake build writes no pkg-config file: it comes first, before the libraries it uses.
pkg_check_modules(WEB_DEPS REQUIRED sdl2 freetype2 harfbuzz libpng vorbisfile libzstd libdeflate)
list(PREPEND WEB_DEPS_STATIC_LIBRARIES SDL2_ttf)

# Exceptions the code catches (a scene file that is not JSON) are caught by WebAssembly's own.
add_compile_options(-fwasm-exceptions)
add_link_options(-fwasm-exceptions)

file(GLOB_RECURSE TOVIK_WEB_SOURCES CONFIGURE_DEPENDS src/platform/*.cpp ${TOVIK_CONTROLLER_GLOBS})
# The store and the video sessions have browser forms of their own (src/platform/web).
list(FILTER TOVIK_WEB_SOURCES EXCLUDE REGEX
  "/src/platform/store/store_database\\.cpp$|/src/platform/video/decode_session\\.cpp$|/src/platform/video/clip_decoding\\.cpp$|_linux\\.cpp$")
add_executable(tovik src/app/main.cpp ${TOVIK_WEB_SOURCES})
# libpng reports errors by longjmp, which WebAssembly's exceptions cannot share a
# function with: its callers are built without exceptions (they throw none).
set_source_files_properties(src/platform/pictures/png_file.cpp src/platform/pictures/png_decoder.cpp PROPERTIES COMPILE_OPTIONS -fno-exceptions)
target_include_directories(tovik PRIVATE src ${WEB_DEPS_INCLUDE_DIRS})
target_compile_definitions(tovik PRIVATE
  TOVIK_BUILD_CONTENT_DIR="/content" TOVIK_INSTALLED_CONTENT_DIR="/content" TOVIK_VERSION="${PROJECT_VERSION}"
  TOVIK_BUILD_DIR="/" TOVIK_PLUGIN_DIR_FROM_BINARY="." TOVIK_BUILD_LOCALE_DIR="" TOVIK_INSTALLED_LOCALE_DIR="/content/locale")
target_link_directories(tovik PRIVATE ${WEB_DEPS_STATIC_LIBRARY_DIRS})
target_link_libraries(tovik PRIVATE ${WEB_DEPS_STATIC_LIBRARIES} -lGL)
target_link_options(tovik PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
  -sEXPORTED_RUNTIME_METHODS=FS,callMain,ccall,ENV -sINVOKE_RUN=0 -sEXIT_RUNTIME=0
  --js-library ${CMAKE_SOURCE_DIR}/web/library.js "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['tovik_sdl_needs']")
set_target_properties(tovik PROPERTIES SUFFIX ".js")

# The grown-ups' texts in their languages, as the desktop's: the site keeps them with the content.
include(GNUInstallDirs)
include(po/translations.cmake)

# The page's icons are drawn by the app's own icon code, run under Node.js at build time.
add_executable(tovik_icon src/app/icon_main.cpp src/platform/backend/sdl/app_icon.cpp src/platform/pictures/png_file.cpp)
target_include_directories(tovik_icon PRIVATE src ${WEB_DEPS_INCLUDE_DIRS})
target_link_directories(tovik_icon PRIVATE ${WEB_DEPS_STATIC_LIBRARY_DIRS})
target_link_libraries(tovik_icon PRIVATE ${WEB_DEPS_STATIC_LIBRARIES})
# One file: Node.js 20 has a fetch, which this emscripten would use to read a .wasm beside it.
target_link_options(tovik_icon PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1)
set_target_properties(tovik_icon PROPERTIES SUFFIX ".js")

# The site's listing of its content, read by the app's own clip header reader, run under Node.js.
add_executable(tovik_site_list src/app/site_list_main.cpp src/platform/video/clip_probe.cpp src/platform/video/webm_reader.cpp
  src/platform/video/video_clip.cpp src/platform/log/log.cpp)
target_include_directories(tovik_site_list PRIVATE src ${WEB_DEPS_INCLUDE_DIRS})
target_link_options(tovik_site_list PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sSINGLE_FILE=1)
set_target_properties(tovik_site_list PROPERTIES SUFFIX ".js")
