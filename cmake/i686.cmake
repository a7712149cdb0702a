# Cross-building lumo and its tests for i686, a 32-bit CPU (a long and an off_t's natural size
# of 32 bits), with Debian's g++-i686-linux-gnu; the tests run under qemu-user:
#   cmake -S . -B build-i686 --toolchain cmake/i686.cmake && cmake --build build-i686
#   ctest --test-dir build-i686 -L 'unit|e2e|pty'
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMO_CROSS_TRIPLE i686-linux-gnu)
set(LUMO_CROSS_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
# Linked statically: under Debian's qemu-i386 (7.2) a dynamically linked program's child
# spins for ever in the C library's fork, and every test starts lumo in one.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
