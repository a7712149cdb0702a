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
