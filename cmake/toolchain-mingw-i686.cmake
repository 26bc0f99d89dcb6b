# Cross-compiles for 32-bit Windows with mingw-w64 (posix thread model) and
# runs the resulting programs under Wine through scripts/wine-run.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(OMBREL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER   ${OMBREL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OMBREL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${OMBREL_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP      ${OMBREL_MINGW_PREFIX}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${OMBREL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# Each build tree runs its test programs in its own Wine prefix, through
# wine-test-run (wine-run with a second try for a crash of Wine itself).
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-test-run --build-dir ${CMAKE_BINARY_DIR})
