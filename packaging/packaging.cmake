# Desktop integration: the menu entry, AppStream metainfo and the manual page (debian/ packages them).

set(TOVIK_APP_ID app.tovik.Tovik)
set(TOVIK_PACKAGING_OUT "${CMAKE_BINARY_DIR}/packaging")
configure_file(packaging/${TOVIK_APP_ID}.metainfo.xml "${TOVIK_PACKAGING_OUT}/${TOVIK_APP_ID}.metainfo.xml.in" @ONLY)
configure_file(packaging/tovik.1 "${TOVIK_PACKAGING_OUT}/tovik.1" @ONLY)

# The translated names, comments, summaries and captions go in beside the English ones.
set(TOVIK_DESKTOP "${TOVIK_PACKAGING_OUT}/${TOVIK_APP_ID}.desktop")
set(TOVIK_METAINFO "${TOVIK_PACKAGING_OUT}/${TOVIK_APP_ID}.metainfo.xml")
add_custom_command(OUTPUT ${TOVIK_DESKTOP}
  COMMAND ${TOVIK_MSGFMT} --desktop --template=${CMAKE_SOURCE_DIR}/packaging/${TOVIK_APP_ID}.desktop.in
          -d ${CMAKE_SOURCE_DIR}/po -o ${TOVIK_DESKTOP}
  DEPENDS packaging/${TOVIK_APP_ID}.desktop.in po/LINGUAS ${TOVIK_PO_FILES} VERBATIM)
add_custom_command(OUTPUT ${TOVIK_METAINFO}
  COMMAND ${TOVIK_MSGFMT} --xml --template=${TOVIK_METAINFO}.in -d ${CMAKE_SOURCE_DIR}/po -o ${TOVIK_METAINFO}
  DEPENDS ${TOVIK_METAINFO}.in po/LINGUAS ${TOVIK_PO_FILES} VERBATIM)
add_custom_target(tovik_desktop_files ALL DEPENDS ${TOVIK_DESKTOP} ${TOVIK_METAINFO})

install(FILES ${TOVIK_DESKTOP} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES "${TOVIK_PACKAGING_OUT}/${TOVIK_APP_ID}.metainfo.xml" DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES "${TOVIK_PACKAGING_OUT}/tovik.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
