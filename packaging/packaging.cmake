# Desktop integration: the menu entry, AppStream metainfo and the manual page (debian/ packages them).

set(TOVIK_APP_ID app.tovik.Tovik)
set(TOVIK_PACKAGING_OUT "${CMAKE_BINARY_DIR}/packaging")
configure_file(packaging/${TOVIK_APP_ID}.metainfo.xml "${TOVIK_PACKAGING_OUT}/${TOVIK_APP_ID}.metainfo.xml" @ONLY)
configure_file(packaging/tovik.1 "${TOVIK_PACKAGING_OUT}/tovik.1" @ONLY)

install(FILES packaging/${TOVIK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${TOVIK_PACKAGING_OUT}/${TOVIK_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${TOVIK_PACKAGING_OUT}/tovik.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
