# Desktop integration and the Debian package (scripts/package.sh runs CPack with this).

set(TOVIK_APP_ID app.tovik.Tovik)
set(TOVIK_PACKAGING_OUT "${CMAKE_BINARY_DIR}/packaging")
configure_file(packaging/${TOVIK_APP_ID}.metainfo.xml "${TOVIK_PACKAGING_OUT}/${TOVIK_APP_ID}.metainfo.xml" @ONLY)
configure_file(packaging/tovik.1 "${TOVIK_PACKAGING_OUT}/tovik.1" @ONLY)
configure_file(packaging/changelog "${TOVIK_PACKAGING_OUT}/changelog" @ONLY)

# Debian wants the manual page and the changelog compressed, without a time stamp in the header.
set(TOVIK_PACKAGING_GZ)
foreach(name tovik.1 changelog)
  add_custom_command(OUTPUT "${TOVIK_PACKAGING_OUT}/${name}.gz"
    COMMAND gzip -9nf -k "${TOVIK_PACKAGING_OUT}/${name}"
    DEPENDS "${TOVIK_PACKAGING_OUT}/${name}" VERBATIM)
  list(APPEND TOVIK_PACKAGING_GZ "${TOVIK_PACKAGING_OUT}/${name}.gz")
endforeach()
add_custom_target(tovik_packaging_files ALL DEPENDS ${TOVIK_PACKAGING_GZ})

install(FILES packaging/${TOVIK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${TOVIK_PACKAGING_OUT}/${TOVIK_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${TOVIK_PACKAGING_OUT}/tovik.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES "${TOVIK_PACKAGING_OUT}/changelog.gz" packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME tovik)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Tovik developers")
set(CPACK_PACKAGE_CONTACT "Tovik maintainers <maintainers@users.noreply.c-seed-997760f7.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "English words for young children: flash cards, songs and games")
# The summary above is the first line; this is the long description under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tovik teaches English words to young children with flash cards that show and
say a word, action songs and story songs with words that light up as they are
sung, and eight units of small games (memory pairs, drag and drop, tapping and
hide and seek). It talks to no server and asks a grown-up before it opens a web
page. It works with a mouse, a touch screen or the keyboard alone.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tovik.app/")
# The libraries come from dpkg-shlibdeps; the lettering font is opened at run time, not linked.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-sil-andika")
# The media are compressed already: xz would take minutes to save little.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
# The installed files are stripped and their debug information goes to a package of its own,
# tovik-dbgsym (CPACK_STRIP_FILES would throw it away before that split).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_SOURCE_IGNORE_FILES "/build.*/" "/\\\\.git/")
include(CPack)
