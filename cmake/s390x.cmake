# Cross-building lumo and its tests for s390x, a 64-bit big-endian CPU, with Debian's
# g++-s390x-linux-gnu; the tests run under qemu-user:
#   cmake -S . -B build-s390x --toolchain cmake/s390x.cmake && cmake --build build-s390x
#   ctest --test-dir build-s390x -L 'unit|e2e|pty'
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(LUMO_CROSS_TRIPLE s390x-linux-gnu)
set(LUMO_CROSS_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
