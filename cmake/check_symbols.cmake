# Fails when FILE needs a symbol that is not in ALLOWED, or has start-up work (static
# constructors, C++ runtime calls) that the DOS start-up code would not run. With OBJECTS
# and LD, the objects are first linked together into FILE, so that their references to
# each other resolve and only what they ask of others is left.
# cmake -DNM=nm -DFILE=f [-DLD=ld -DOBJECTS=a.o;b.o] [-DALLOWED=x;y] -P check_symbols.cmake
cmake_policy(VERSION 3.20)
if(OBJECTS)
  execute_process(COMMAND ${LD} -r -o ${FILE} ${OBJECTS} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ld -r failed on ${OBJECTS}")
  endif()
endif()
execute_process(COMMAND ${NM} -u -C ${FILE} OUTPUT_VARIABLE listing RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "nm failed on ${FILE}")
endif()
string(REGEX MATCHALL "U [^\n]*" undefined "${listing}")
# The linker defines these for position-independent code, where the ABI refers to them:
# i386's table of addresses and MIPS's offset to it. They bring no code.
set(linker_defined _GLOBAL_OFFSET_TABLE_ _gp_disp)
set(strangers "")
foreach(entry ${undefined})
  string(REGEX REPLACE "^U ([A-Za-z_0-9]+).*" "\\1" name "${entry}")
  if(NOT name IN_LIST ALLOWED AND NOT name IN_LIST linker_defined)
    list(APPEND strangers "${name}")
  endif()
endforeach()
if(strangers)
  message(FATAL_ERROR "${FILE} needs code it does not have: ${strangers}")
endif()
execute_process(COMMAND ${NM} ${FILE} OUTPUT_VARIABLE symbols)
if(symbols MATCHES "_GLOBAL__sub_I|__cxa_")
  message(FATAL_ERROR "${FILE} has static constructors or C++ runtime calls")
endif()
list(LENGTH undefined count)
message(STATUS "${FILE} needs nothing beyond the allowed symbols (${count} references)")
