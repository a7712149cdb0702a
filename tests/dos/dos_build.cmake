# Builds lumo.com and its release archive from the source tree with the DOS toolchain, into
# BUILD, with the package's MAINTAINER.
cmake_policy(VERSION 3.20)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} --toolchain ${SOURCE}/cmake/dos.cmake
                        -DLUMO_MAINTAINER=${MAINTAINER}
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} --target package COMMAND_ERROR_IS_FATAL ANY)
