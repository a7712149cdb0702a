# Packaging: cpack --config build/CPackConfig.cmake -G DEB (or -G TGZ).
set(LUMO_MAINTAINER "lumo developers <lumo@example.org>"
  CACHE STRING "The package's maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_NAME lumo)
set(CPACK_PACKAGE_VENDOR "lumo developers")
set(CPACK_PACKAGE_CONTACT "${LUMO_MAINTAINER}")
# The long description, in lines that dpkg shows as they are.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "lumo FILE loads one text file, clears an 80x25 ANSI terminal and shows\n"
  "a window onto the text. Four control keys move the cursor and scroll the\n"
  "view at the screen's edges; every other key is written at the cursor, so\n"
  "lumo also shows which codes the keyboard sends. The file is never written.")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the binary itself (dpkg-shlibdeps, from Debian's dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)

