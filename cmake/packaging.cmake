# What is installed, and the packages made of it: a .deb on Linux, a zip
# of the .exe files and their documents from the MinGW build.

# The release's date as a Debian changelog writes it (RFC 2822), worked out
# from WEXELCUT_RELEASE_DATE: the weekday by Zeller's congruence.
string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" release_date "${WEXELCUT_RELEASE_DATE}")
set(year ${CMAKE_MATCH_1})
math(EXPR month "${CMAKE_MATCH_2}")
math(EXPR day "${CMAKE_MATCH_3}")
set(zeller_month ${month})
set(zeller_year ${year})
if(month LESS 3)
  math(EXPR zeller_month "${month} + 12")
  math(EXPR zeller_year "${year} - 1")
endif()
math(EXPR weekday "(${day} + (13 * (${zeller_month} + 1)) / 5 + ${zeller_year} + ${zeller_year} / 4 - ${zeller_year} / 100 + ${zeller_year} / 400) % 7")
set(weekdays Sat Sun Mon Tue Wed Thu Fri)
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(GET weekdays ${weekday} weekday_name)
math(EXPR month_index "${month} - 1")
list(GET months ${month_index} month_name)
set(release_date_rfc2822 "${weekday_name}, ${day} ${month_name} ${year} 00:00:00 +0000")

set(WEXELCUT_MAINTAINER "The wexelcut authors <wexelcut@example.org>" CACHE STRING
  "The Maintainer field of the Debian package, and of its changelog")

# On Windows everything lies side by side in one folder, as a zip unpacks.
if(WIN32)
  install(TARGETS wexelcut d88info d88get RUNTIME DESTINATION .)
  install(FILES README.md DESTINATION .)
  install(FILES NEWS DESTINATION . RENAME NEWS.txt)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
else()
  install(TARGETS wexelcut d88info d88get RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/wexelcut)
  install(FILES README.md NEWS DESTINATION ${doc_dir})
  install(FILES LICENSE DESTINATION ${doc_dir} RENAME copyright)
  # What a Debian package keeps beside them: a changelog in Debian's form,
  # and the one lintian finding that is a choice, with its reason.
  if(WEXELCUT_GZIP)
    set(changelog ${PROJECT_BINARY_DIR}/debian/changelog)
    file(WRITE ${changelog}
      "wexelcut (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
      "  * Release ${PROJECT_VERSION}; the README tells what each program does.\n\n"
      " -- ${WEXELCUT_MAINTAINER}  ${release_date_rfc2822}\n")
    add_custom_command(OUTPUT ${changelog}.gz
      COMMAND ${WEXELCUT_GZIP} -9 -n -c ${changelog} > ${changelog}.gz
      DEPENDS ${changelog} VERBATIM)
    add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
    add_dependencies(wexelcut debian_changelog)
    install(FILES ${changelog}.gz DESTINATION ${doc_dir})
  endif()
  if(WEXELCUT_STATIC)
    file(WRITE ${PROJECT_BINARY_DIR}/debian/lintian-overrides
      "# wexelcut uses the C library alone; linked statically it starts without\n"
      "# the dynamic loader's work, a tenth of a whole cut's time.\n"
      "wexelcut: statically-linked-binary [usr/bin/wexelcut]\n"
      "wexelcut: statically-linked-binary [usr/bin/d88get]\n")
    install(FILES ${PROJECT_BINARY_DIR}/debian/lintian-overrides
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME wexelcut)
  endif()
endif()

# Packages: cmake --build build --target package.
set(CPACK_PACKAGE_NAME wexelcut)
set(CPACK_PACKAGE_VENDOR "The wexelcut authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME wexelcut-${PROJECT_VERSION}-win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${WEXELCUT_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # Lines as a Debian description wraps them.
  string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "wexelcut recognises the X1 edition of the Wexel disk in a D88 floppy-disk"
    "image, the common image format of Japanese 8-bit computers' emulators,"
    "and cuts its eleven data files (PAGE01 to PAGE10 and ENDING) into the"
    "current directory."
    "."
    "d88info lists what any D88 image holds: its disks, tracks and sector IDs,"
    "and the sectors worth a look, and the files of a disk's own file system."
    "."
    "d88get takes those files out, as mcopy does: Hu-BASIC (Sharp X1),"
    "N88-BASIC (NEC PC-8801, PC-9801), FAT12 (MS-DOS, MSX-DOS, Human68k) and"
    "F-BASIC (Fujitsu FM-7).")
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endif()
include(CPack)
