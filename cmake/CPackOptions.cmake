# Read by cpack for each generator. The .deb is one package of the program's files and
# Debian's own (the copyright file, which holds the licence, and changelog.gz) in place of
# LICENSE; the static release's tarball takes everything installed by default, LICENSE
# included. The default build makes no tarball: a dynamic one would be taken for the release.
if(NOT CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_LUMO_RELEASE_TARBALL)
  message(FATAL_ERROR "This build makes only the Debian package (cpack -G DEB). The Linux "
                      "tarball is the static release's: cmake --build build-musl --target package")
endif()
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL program debian)
  # The dependencies come from the binary itself, where dpkg-shlibdeps (Debian's dpkg-dev)
  # and file can tell them; a fresh machine may have neither.
  find_program(LUMO_SHLIBDEPS dpkg-shlibdeps)
  find_program(LUMO_FILE file)
  if(LUMO_SHLIBDEPS AND LUMO_FILE)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    message(WARNING "dpkg-shlibdeps or file is missing: the package's Depends is left empty "
                    "(apt-get install dpkg-dev file)")
  endif()
endif()
