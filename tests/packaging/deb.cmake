# The render command's Debian package: made by scripts/package-deb from the
# two build trees (the Windows tree this one follows and this one) and
# checked, then installed, used and purged where the test may (root).
get_filename_component(deb_windows_tree ${OMBREL_WINDOWS_BIN} DIRECTORY)
set(deb_dir ${CMAKE_BINARY_DIR}/deb)
add_test(NAME deb_package_test
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/deb_package_test.sh ${CMAKE_SOURCE_DIR}/scripts/package-deb ${OMBREL_WINDOWS_BIN}
          ${OMBREL_MAN_PAGE} ${OMBREL_BASH_COMPLETION} ${CMAKE_SOURCE_DIR}/resources/Version.h ${deb_dir})
set_tests_properties(deb_package_test PROPERTIES TIMEOUT 300 LABELS package FIXTURES_SETUP deb_package
  ENVIRONMENT "OMBREL_BUILD_DIR=${deb_windows_tree};OMBREL_NATIVE_BUILD_DIR=${CMAKE_BINARY_DIR}")
add_test(NAME deb_install_test
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/deb_install_test.sh ${deb_dir} $<TARGET_FILE:ombrel_frontend>
          ${CMAKE_SOURCE_DIR}/samples/coffee.png ${CMAKE_SOURCE_DIR})
set_tests_properties(deb_install_test PROPERTIES TIMEOUT 300 LABELS package SKIP_RETURN_CODE 77
  FIXTURES_REQUIRED "deb_package;render_prefix" ENVIRONMENT "${frontend_test_env}")
