# Toolchain for lumo.com: the machine's own g++ making 16-bit real-mode code for a 386,
# freestanding, linked by ld with dos.ld into one 64 KiB segment loaded at offset 0x100.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER g++)
# The compiler cannot link a program without our start-up code, so its check builds a library.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(LUMO_PLATFORM dos CACHE STRING "the console layer: platform/dos.cpp")
# Small read blocks leave the text buffer most of the segment, and so do byte-at-a-time
# scans in the loader and the page (text/words.h) and leaving out the page's rule for UTF-8
# terminals (screen/screen.cpp), which the DOS console never is, and the checks of a console
# that changes its size while lumo runs (control/control.h), which the DOS console never does.
set(LUMO_DOS_READ_BLOCK 512)

# Data is aligned as the ABI asks (-malign-data=abi), not arrays to 32 bytes for a cache line
# that a 386 does not have: the padding would come out of the text buffer.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -ffreestanding -fno-pic -fno-pie -fno-stack-protector \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-threadsafe-statics -mpreferred-stack-boundary=2 \
-malign-data=abi -DLUMO_READ_BLOCK=${LUMO_DOS_READ_BLOCK} -DLUMO_WORD_SCAN=0 -DLUMO_UTF8_RULE=0 \
-DLUMO_RESIZES=0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -no-pie -Wl,-m,elf_i386 \
-Wl,-T,${CMAKE_CURRENT_LIST_DIR}/dos.ld -Wl,--build-id=none -Wl,--no-warn-rwx-segments")
