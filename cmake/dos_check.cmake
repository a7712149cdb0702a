# Fails when lumo.elf needs anything it does not define itself (a C library or compiler
# helper), or has start-up work (constructors) that the DOS start-up code would not run.
cmake_policy(VERSION 3.20)
execute_process(COMMAND ${NM} -u ${ELF} OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${ELF}")
endif()
if(NOT undefined STREQUAL "")
  message(FATAL_ERROR "lumo.com needs code it does not have:\n${undefined}")
endif()
execute_process(COMMAND ${NM} ${ELF} OUTPUT_VARIABLE symbols)
if(symbols MATCHES "_GLOBAL__sub_I|__cxa_")
  message(FATAL_ERROR "lumo.com has static constructors or C++ runtime calls")
endif()
