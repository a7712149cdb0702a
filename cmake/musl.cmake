# Toolchain for the static Linux release build, x86_64, on musl (Debian's musl-tools):
#   cmake -S . -B build-musl --toolchain cmake/musl.cmake && cmake --build build-musl
# `cmake --build build-musl --target package` makes lumo-VERSION-linux-x86_64.tar.gz.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
# musl-gcc is the machine's gcc with musl's headers, start files and library in place of
# glibc's. Given lumo's C++ it compiles it against the C headers alone and links no C++
# library: lumo needs none, and there is no libstdc++ built for musl.
find_program(LUMO_MUSL_GCC musl-gcc)
if(NOT LUMO_MUSL_GCC)
  message(FATAL_ERROR "musl-gcc is missing: the static build needs Debian's musl-tools "
                      "(apt-get install musl-tools)")
endif()
set(CMAKE_CXX_COMPILER ${LUMO_MUSL_GCC})
# Linked statically: the program needs nothing of the machine it runs on, not even a loader.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# The package target makes the release tarball only: the Debian package is built against
# glibc, by the default build, as Debian builds its packages.
set(LUMO_RELEASE_TARBALL linux-x86_64 CACHE STRING
  "the package target makes only the tarball lumo-VERSION-<this>.tar.gz")
