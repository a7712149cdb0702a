# The DOS program: lumo.elf linked by cmake/dos.ld, checked, then made into the flat lumo.com.
set_target_properties(lumo PROPERTIES OUTPUT_NAME lumo.elf)
target_compile_options(lumo PRIVATE -Os)
# The flat program is the ELF's loaded bytes from offset 0x100; it must link our code alone.
add_custom_command(TARGET lumo POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DFILE=$<TARGET_FILE:lumo> "-DALLOWED="
          -P ${PROJECT_SOURCE_DIR}/cmake/check_symbols.cmake
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:lumo> ${PROJECT_BINARY_DIR}/lumo.com
  BYPRODUCTS ${PROJECT_BINARY_DIR}/lumo.com
  COMMENT "Making lumo.com")
# On the console every byte of every page passes through lumo's own terminal: -O1 makes it as
# fast as -O2 does, in 350 bytes less; -Os would save 290 bytes more but make a scroll to the
# console 2% slower, right at its target of 1.3 times one to NUL (bench/depth.py).
set_source_files_properties(${LUMO_TERMINAL_SOURCE} PROPERTIES COMPILE_OPTIONS -O1)
# The DOS layer runs once a page at most (its copy into video memory is written in assembly):
# -Oz, GCC's smallest code, leaves the text buffer room.
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/dos.cpp PROPERTIES COMPILE_OPTIONS -Oz)
