# Builds lumo.com from the source tree with the DOS toolchain, into BUILD.
cmake_policy(VERSION 3.20)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} --toolchain ${SOURCE}/cmake/dos.cmake
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} COMMAND_ERROR_IS_FATAL ANY)
