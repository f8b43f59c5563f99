# The grown-ups' texts in their languages: each po/<language>.po is compiled into this build's
# locale/ folder, where the app in the build tree finds it, and installed under share/locale. The
# menu entry and the metainfo take their translations from the same files (packaging.cmake).

find_program(TOVIK_MSGFMT msgfmt REQUIRED)
file(STRINGS po/LINGUAS TOVIK_LINGUAS REGEX "^[^#]")
string(REGEX MATCHALL "[^ \t]+" TOVIK_LANGUAGES "${TOVIK_LINGUAS}")
set(TOVIK_LOCALE_OUT "${CMAKE_BINARY_DIR}/locale")
set(TOVIK_PO_FILES)
set(TOVIK_CATALOGUES)
foreach(lang ${TOVIK_LANGUAGES})
  set(po "${CMAKE_SOURCE_DIR}/po/${lang}.po")
  set(mo "${TOVIK_LOCALE_OUT}/${lang}/LC_MESSAGES/tovik.mo")
  add_custom_command(OUTPUT ${mo}
    COMMAND ${CMAKE_COMMAND} -E make_directory "${TOVIK_LOCALE_OUT}/${lang}/LC_MESSAGES"
    COMMAND ${TOVIK_MSGFMT} --check -o ${mo} ${po}
    DEPENDS ${po} VERBATIM)
  list(APPEND TOVIK_PO_FILES ${po})
  list(APPEND TOVIK_CATALOGUES ${mo})
  install(FILES ${mo} DESTINATION ${CMAKE_INSTALL_LOCALEDIR}/${lang}/LC_MESSAGES)
endforeach()
add_custom_target(tovik_translations ALL DEPENDS ${TOVIK_CATALOGUES})
