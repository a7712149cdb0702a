# Read by cpack for each generator. The .deb is one package of the program's files and
# Debian's own (the copyright file, which holds the licence, and changelog.gz) in place of
# LICENSE; the tarball takes everything installed by default, LICENSE included.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL program debian)
endif()
