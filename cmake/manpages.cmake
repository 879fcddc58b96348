# The manual pages carry the project's version and the release's date. Each
# is written from its one source, doc/*.1.in, into the build folder, and
# from there compressed for installation, or rendered as plain text for
# Windows users (with groff).
find_program(WEXELCUT_GROFF groff)
find_program(WEXELCUT_GZIP gzip)
set(man_outputs)
foreach(page wexelcut d88info d88get)
  set(man ${PROJECT_BINARY_DIR}/doc/${page}.1)
  configure_file(${PROJECT_SOURCE_DIR}/doc/${page}.1.in ${man} @ONLY)
  if(WIN32)
    if(NOT WEXELCUT_GROFF)
      message(WARNING "groff not found (Debian: groff-base): the manual pages are not rendered as text")
      continue()
    endif()
    # Plain UTF-8 text: no overstriking for bold or underline.
    add_custom_command(OUTPUT ${man}.txt
      COMMAND ${WEXELCUT_GROFF} -man -Tutf8 -P-cbu ${man} > ${man}.txt
      DEPENDS ${man} VERBATIM)
    list(APPEND man_outputs ${man}.txt)
    install(FILES ${man}.txt DESTINATION . RENAME ${page}.txt)
  elseif(WEXELCUT_GZIP)
    add_custom_command(OUTPUT ${man}.gz
      COMMAND ${WEXELCUT_GZIP} -9 -n -c ${man} > ${man}.gz
      DEPENDS ${man} VERBATIM)
    list(APPEND man_outputs ${man}.gz)
    install(FILES ${man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
# Made with the programs, so that an install after building just them
# finds everything it installs.
add_custom_target(manpages ALL DEPENDS ${man_outputs})
add_dependencies(wexelcut manpages)
add_dependencies(d88info manpages)
add_dependencies(d88get manpages)
