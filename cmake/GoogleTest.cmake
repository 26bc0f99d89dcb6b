# GoogleTest built from source with the build's own compiler, from Debian's
# googletest package unless OMBREL_GOOGLETEST_DIR names another copy.
set(OMBREL_GOOGLETEST_DIR /usr/src/googletest CACHE PATH "GoogleTest's source tree")
if(NOT EXISTS ${OMBREL_GOOGLETEST_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources in ${OMBREL_GOOGLETEST_DIR}: "
                      "scripts/setup installs them, or set OMBREL_GOOGLETEST_DIR")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(${OMBREL_GOOGLETEST_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
