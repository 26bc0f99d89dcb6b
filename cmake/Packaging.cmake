# What a user of the editor gets: the stripped Ombrel.dll and a note on
# installing it, and nothing else (no test programs, no stand-in host).
#   cmake --install build --prefix DIR    # DIR/Ombrel.dll, DIR/INSTALL.txt
#   cmake --build build --target package  # build/Ombrel-win32.zip (or cpack in build/)
if(NOT WIN32)
  return()
endif()

# Cross-built, the platform's default (C:/Program Files...) means nothing here.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX ${CMAKE_BINARY_DIR}/install CACHE PATH "Where cmake --install puts the plug-in" FORCE)
endif()

# The note with Windows line ends, which every Windows editor shows as lines.
configure_file(${CMAKE_SOURCE_DIR}/docs/INSTALL.txt ${CMAKE_BINARY_DIR}/INSTALL.txt @ONLY NEWLINE_STYLE WIN32)
# Copied as built: the DLL is linked stripped, so the installed file is the
# one the tests ran.
install(FILES $<TARGET_FILE:Ombrel> ${CMAKE_BINARY_DIR}/INSTALL.txt DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME Ombrel)
set(CPACK_PACKAGE_FILE_NAME Ombrel-win32)
# The two files at the top of the zip, ready to copy.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)

add_test(NAME install_package_test
  COMMAND ${CMAKE_SOURCE_DIR}/tests/packaging/install_package_test.sh
          ${CMAKE_COMMAND} ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR}
          $<TARGET_FILE:Ombrel> ${CMAKE_SOURCE_DIR}/docs/INSTALL.txt ${CMAKE_OBJDUMP})
