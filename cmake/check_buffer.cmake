# Fails when lumo.com leaves its text buffer less than BUFFER bytes, removing the program it
# made so that no build goes on with it; prints the bytes of code and data to spare otherwise.
# The buffer is what lies between the aligned end of the program (lumo_free_start, aligned to
# lumo_free_align) and the stack's reserve below the stack pointer DOS gives a .COM program
# whose whole segment is free, 0xFFFE.
# cmake -DNM=nm -DFILE=lumo.elf -DCOM=lumo.com -DBUFFER=50176 -P check_buffer.cmake
cmake_policy(VERSION 3.20)
execute_process(COMMAND ${NM} ${FILE} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${FILE}")
endif()
foreach(name lumo_bss_end lumo_free_align lumo_stack_reserve)
  if(NOT symbols MATCHES "([0-9a-f]+) [A-Za-z] ${name}\n")
    message(FATAL_ERROR "${FILE} has no symbol ${name} (cmake/dos.ld defines it)")
  endif()
  math(EXPR ${name} "0x${CMAKE_MATCH_1}")
endforeach()
set(entry_sp 65534)
# The highest start of the free part that still leaves BUFFER bytes, and the first aligned
# start at or below it: the program's end may grow up to there.
math(EXPR highest_start "${entry_sp} - ${lumo_stack_reserve} - ${BUFFER}")
math(EXPR aligned_start "${highest_start} / ${lumo_free_align} * ${lumo_free_align}")
math(EXPR spare "${aligned_start} - ${lumo_bss_end}")
if(spare LESS 0)
  file(REMOVE ${FILE} ${COM})
  math(EXPR over "0 - ${spare}")
  set(bytes bytes)
  if(over EQUAL 1)
    set(bytes byte)
  endif()
  message(FATAL_ERROR "lumo.com leaves less than the text buffer of ${BUFFER} bytes that its "
    "docs state: its code and data end at ${lumo_bss_end}, over the ${aligned_start} where the "
    "buffer must start, a margin of ${spare} bytes. Make the DOS program ${over} ${bytes} smaller "
    "(cmake/dos.cmake and cmake/dos_program.cmake say what their options weigh), or "
    "lower LUMO_DOS_TEXT_BUFFER in cmake/dos_buffer.cmake by 1024 and the sizes stated in "
    "doc/lumo.1.in, doc/readme-dos.txt and CHANGELOG.md with it.")
endif()
message(STATUS "lumo.com keeps its text buffer of ${BUFFER} bytes, with ${spare} bytes of code "
  "and data to spare")
