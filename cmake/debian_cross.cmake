# What every toolchain for another CPU shares: Debian's cross compiler for the triple
# LUMO_CROSS_TRIPLE (g++-TRIPLE, whose headers and libraries are in /usr/TRIPLE) and qemu-user's
# LUMO_CROSS_QEMU, which runs the tests' programs and the lumo they start (see doc/HACKING.md).
# Included by one short toolchain file per CPU, such as cmake/s390x.cmake.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LUMO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${LUMO_CROSS_TRIPLE}-g++)

# Headers and libraries come from the cross toolchain only; programs from the build machine.
# GoogleTest is then found only where a library of it was built for this CPU, and the tests
# otherwise build it from the sources of Debian's libgtest-dev.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMO_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The emulator finds the program's loader and shared libraries in the same place.
set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMO_CROSS_QEMU} -L /usr/${LUMO_CROSS_TRIPLE})
