# The DOS program: lumo.elf linked by cmake/dos.ld, checked, then made into the flat lumo.com.
# Linked and checked again whenever the linker script, the buffer's size or its check changes,
# as for a source.
set(link_depends dos.ld dos_buffer.cmake check_buffer.cmake)
list(TRANSFORM link_depends PREPEND ${PROJECT_SOURCE_DIR}/cmake/)
set_target_properties(lumo PROPERTIES OUTPUT_NAME lumo.elf LINK_DEPENDS "${link_depends}")
target_compile_options(lumo PRIVATE -Os)
# The output holds the screen drawn afresh at its largest (output/output.h) and no more: 1920
# bytes of the 4096 the other platforms gather in go to the code instead, the bytes written the
# same. Set here rather than in the toolchain, so that a build folder made before takes it too.
target_compile_definitions(lumo PRIVATE LUMO_OUTPUT_BYTES=2176)
# The flat program is the ELF's loaded bytes from offset 0x100; it must link our code alone
# and leave the text buffer the size its docs state.
include(${PROJECT_SOURCE_DIR}/cmake/dos_buffer.cmake)
add_custom_command(TARGET lumo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DFILE=$<TARGET_FILE:lumo> "-DALLOWED="
          -P ${PROJECT_SOURCE_DIR}/cmake/check_symbols.cmake
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DFILE=$<TARGET_FILE:lumo> -DCOM=${PROJECT_BINARY_DIR}/lumo.com
          -DBUFFER=${LUMO_DOS_TEXT_BUFFER} -P ${PROJECT_SOURCE_DIR}/cmake/check_buffer.cmake
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:lumo> ${PROJECT_BINARY_DIR}/lumo.com
  BYPRODUCTS ${PROJECT_BINARY_DIR}/lumo.com
  COMMENT "Making lumo.com")
# On the console every byte of every page passes through lumo's own terminal: -O1 made it as
# fast as -O2 does, in 350 bytes less, and -Os 7% slower for 290 bytes less (counted before the
# terminal moved a scrolled page's rows, which took most of a scroll's work off it).
set_source_files_properties(${LUMO_TERMINAL_SOURCE} PROPERTIES COMPILE_OPTIONS -O1)
# The DOS layer runs once a page at most (its copy into video memory is written in assembly):
# -Oz, GCC's smallest code, leaves the text buffer room.
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/dos.cpp PROPERTIES COMPILE_OPTIONS -Oz)
