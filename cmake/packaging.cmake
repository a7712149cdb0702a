# Installing and packaging, for each platform:
#   POSIX:   cpack --config build/CPackConfig.cmake                -> lumo_VERSION_ARCH.deb
#   musl:    cmake --build build-musl --target package  -> lumo-VERSION-linux-x86_64.tar.gz
#   DOS:     cmake --build build-dos --target package   -> lumo-VERSION-dos.zip, FreeDOS layout
#   Windows: cmake --build build-win --target package   -> lumo-VERSION-win64.zip
include(GNUInstallDirs)
set(LUMO_MAINTAINER "lumo developers <lumo@example.org>"
  CACHE STRING "The package's maintainer, as \"Name <address>\"")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/LICENSE)

# The release's date, from this version's heading in CHANGELOG.md: "## 1.0.0 (2026-12-22), ...".
file(READ ${PROJECT_SOURCE_DIR}/CHANGELOG.md LUMO_CHANGES)
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
if(NOT LUMO_CHANGES MATCHES "\n## ${version_pattern} \\(([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])\\)")
  message(FATAL_ERROR "CHANGELOG.md has no heading \"## ${PROJECT_VERSION} (YYYY-MM-DD), ...\"")
endif()
set(LUMO_DATE ${CMAKE_MATCH_1})

# The man page carries the version and its date; the configured copy is the one installed.
configure_file(${PROJECT_SOURCE_DIR}/doc/lumo.1.in lumo.1 @ONLY)

# The date as Debian's changelog writes it: "Tue, 22 Dec 2026 00:00:00 +0000".
function(lumo_debian_date date out)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${date}")
  math(EXPR year "${CMAKE_MATCH_1}")
  math(EXPR month "${CMAKE_MATCH_2}")
  math(EXPR day "${CMAKE_MATCH_3}")
  # The day of the week (0 is Sunday) by Sakamoto's method.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  set(y ${year})
  if(month LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${day}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} day_name)
  list(GET months ${index} month_name)
  set(${out} "${day_name}, ${CMAKE_MATCH_3} ${month_name} ${year} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# Debian's changelog of the native package: one entry for each release in CHANGELOG.md.
function(lumo_debian_changelog out)
  string(REGEX MATCHALL "\n## [^\n]*" headings "${LUMO_CHANGES}")
  set(text "")
  foreach(heading IN LISTS headings)
    # What is not released yet has no entry of its own.
    if(heading STREQUAL "\n## Unreleased")
      continue()
    endif()
    if(NOT heading MATCHES "^\n## ([^ ]+) \\(([0-9-]+)\\), ([^\n]*)$")
      message(FATAL_ERROR "CHANGELOG.md: a heading not as \"## VERSION (YYYY-MM-DD), ...\": ${heading}")
    endif()
    set(version ${CMAKE_MATCH_1})
    set(title ${CMAKE_MATCH_3})
    lumo_debian_date(${CMAKE_MATCH_2} date)
    string(APPEND text "lumo (${version}) unstable; urgency=medium\n\n"
      "  * lumo ${version}, ${title}.\n"
      "  * The changes are listed in /usr/share/doc/lumo/CHANGELOG.md.\n\n"
      " -- ${LUMO_MAINTAINER}  ${date}\n\n")
  endforeach()
  string(REGEX REPLACE "\n\n$" "\n" text "${text}")
  file(WRITE ${out} "${text}")
endfunction()

# Debian's machine-readable copyright file, with the licence's text from LICENSE.
function(lumo_debian_copyright out)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  if(NOT licence MATCHES "\nCopyright \\(c\\) ([^\n]*)\n\n(.*)$")
    message(FATAL_ERROR "LICENSE has no line \"Copyright (c) ...\" followed by the licence")
  endif()
  set(holders ${CMAKE_MATCH_1})
  string(STRIP "${CMAKE_MATCH_2}" terms)
  # A continuation line starts with a space; an empty one is a lone full stop.
  string(REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " terms "${terms}")
  file(WRITE ${out}
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: lumo\n"
    "Upstream-Contact: ${LUMO_MAINTAINER}\n\n"
    "Files: *\n"
    "Copyright: ${holders}\n"
    "License: Expat\n\n"
    "License: Expat\n"
    " ${terms}\n")
endfunction()

# A text file made DOS text: every line ended by CR LF.
function(lumo_dos_text source target)
  add_custom_command(OUTPUT ${target}
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${target} -P ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
    DEPENDS ${source} ${PROJECT_SOURCE_DIR}/cmake/dos_text.cmake
    COMMENT "Making ${target} DOS text")
endfunction()

set(CPACK_PACKAGE_NAME lumo)
set(CPACK_PACKAGE_VENDOR "lumo developers")
set(CPACK_PACKAGE_CONTACT "${LUMO_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

if(LUMO_PLATFORM STREQUAL "dos")
  # A FreeDOS package: its Linux Software Map entry, the program, its documents in 8.3 names,
  # at the zip's root as FreeDOS lays packages out. lumo.com has no symbols to strip. Its
  # README is a plain-text page for DOS users, not the Markdown one of the sources.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/lumo.lsm.in LUMO.LSM @ONLY NEWLINE_STYLE CRLF)
  lumo_dos_text(${PROJECT_SOURCE_DIR}/doc/readme-dos.txt ${PROJECT_BINARY_DIR}/README.TXT)
  lumo_dos_text(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.TXT)
  add_custom_target(dos_documents ALL DEPENDS ${PROJECT_BINARY_DIR}/README.TXT ${PROJECT_BINARY_DIR}/LICENSE.TXT)
  install(FILES ${PROJECT_BINARY_DIR}/LUMO.LSM DESTINATION APPINFO)
  install(FILES ${PROJECT_BINARY_DIR}/lumo.com DESTINATION BIN RENAME LUMO.COM)
  install(FILES ${PROJECT_BINARY_DIR}/README.TXT ${PROJECT_BINARY_DIR}/LICENSE.TXT DESTINATION DOC/LUMO)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME lumo-${PROJECT_VERSION}-dos)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
elseif(LUMO_PLATFORM STREQUAL "win")
  # lumo.exe stripped of its debug information, beside its documents as Windows text, all in
  # one folder named after the release, as Windows users expect a zip to unpack; the README
  # is a plain-text page for Windows users.
  lumo_dos_text(${PROJECT_SOURCE_DIR}/doc/readme-windows.txt ${PROJECT_BINARY_DIR}/README.txt)
  lumo_dos_text(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
  add_custom_target(windows_documents ALL DEPENDS ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt)
  install(TARGETS lumo RUNTIME DESTINATION .)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME lumo-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_STRIP_FILES ON)
else()
  # The program, its man page compressed as Debian wants it, README, CHANGELOG and LICENSE;
  # the .deb has the licence as its copyright file and Debian's changelog instead of LICENSE.
  find_program(LUMO_GZIP gzip REQUIRED)
  add_custom_command(OUTPUT lumo.1.gz
    COMMAND ${LUMO_GZIP} -9nkf lumo.1
    DEPENDS ${PROJECT_BINARY_DIR}/lumo.1
    COMMENT "Compressing the man page")
  lumo_debian_changelog(${PROJECT_BINARY_DIR}/debian/changelog)
  lumo_debian_copyright(${PROJECT_BINARY_DIR}/debian/copyright)
  add_custom_command(OUTPUT debian/changelog.gz
    COMMAND ${LUMO_GZIP} -9nkf debian/changelog
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
    COMMENT "Compressing Debian's changelog")
  add_custom_target(compressed_documents ALL DEPENDS lumo.1.gz debian/changelog.gz)
  # Built with lumo, so that lumo alone (the README's set-up) can be installed and packaged.
  add_dependencies(lumo compressed_documents)
  # The uninstall, beside the install_manifest.txt that the install writes.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake uninstall.cmake COPYONLY)
  install(TARGETS lumo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  install(FILES ${PROJECT_BINARY_DIR}/lumo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
  # A static lumo is static on purpose (one file to copy to another machine): lintian is told.
  if(LUMO_STATIC)
    file(WRITE ${PROJECT_BINARY_DIR}/debian/lintian-overrides
      "# Linked statically on purpose, with -DLUMO_STATIC=ON.\n"
      "lumo: statically-linked-binary [usr/bin/lumo]\n")
    install(FILES ${PROJECT_BINARY_DIR}/debian/lintian-overrides RENAME lumo
      DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
  # Each generator packs its own components, into one package (see CPackOptions.cmake).
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackOptions.cmake)
  # The long description, in lines that dpkg shows as they are.
  string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "lumo FILE loads one text file, clears an 80x25 ANSI terminal and shows\n"
    "a window onto the text. Four control keys move the cursor and scroll the\n"
    "view at the screen's edges; every other key is written at the cursor, so\n"
    "lumo also shows which codes the keyboard sends. The file is never written.")
  if(LUMO_RELEASE_TARBALL)
    # The static release build (cmake/musl.cmake): the tarball alone, named for its system,
    # with a plain-text README at its top on running and installing the program as it is.
    # The README is the package's alone: cmake --install does not put it.
    configure_file(${PROJECT_SOURCE_DIR}/doc/readme-linux.txt tarball-top/README COPYONLY)
    set(CPACK_INSTALLED_DIRECTORIES ${PROJECT_BINARY_DIR}/tarball-top .)
    set(CPACK_GENERATOR TGZ)
    set(CPACK_PACKAGE_FILE_NAME lumo-${PROJECT_VERSION}-${LUMO_RELEASE_TARBALL})
  else()
    # The default build is linked dynamically: its one package is the .deb, and the one Linux
    # tarball is the static release's (CPackOptions.cmake refuses a tarball here).
    set(CPACK_GENERATOR DEB)
  endif()
  set(CPACK_LUMO_RELEASE_TARBALL "${LUMO_RELEASE_TARBALL}")
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION text)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The dependencies are computed from the binary: see CPackOptions.cmake.
endif()
include(CPack)
