# The render command end to end: the front end built here, the server and
# the plug-in from the Windows build (OMBREL_WINDOWS_BIN), under Wine in a
# prefix of the tests' own in this build tree. test.sh runs them after it
# has started its display.
add_executable(picture_tool ${CMAKE_CURRENT_LIST_DIR}/picture_tool.cpp)
target_compile_features(picture_tool PRIVATE cxx_std_17)
target_link_libraries(picture_tool PRIVATE PkgConfig::VIPS)

# The stand-in for a server that goes wrong, speaking the protocol with
# its own readers and writers.
add_executable(fake_server ${CMAKE_CURRENT_LIST_DIR}/fake_server.cpp)
target_compile_features(fake_server PRIVATE cxx_std_17)
target_include_directories(fake_server PRIVATE ${CMAKE_SOURCE_DIR})

set(frontend_test_env
  "OMBREL_RENDER_SERVER=${OMBREL_WINDOWS_BIN}/ombrel_render_server.exe"
  "OMBREL_FAKE_SERVER=$<TARGET_FILE:fake_server>"
  "OMBREL_RENDER_PREFIX=${CMAKE_BINARY_DIR}/render-test-prefix"
  "OMBREL_WINE_RUN=${CMAKE_SOURCE_DIR}/scripts/wine-run")
# The prefix is made once, first: a test's compared lines never hold the
# note of its making (render_concurrent_test makes a fresh one of its own).
add_test(NAME render_prefix_setup
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/render_prefix_setup.sh
          $<TARGET_FILE:ombrel_frontend> $<TARGET_FILE:picture_tool> ${CMAKE_SOURCE_DIR}/samples/coffee.png)
set_tests_properties(render_prefix_setup PROPERTIES ENVIRONMENT "${frontend_test_env}" TIMEOUT 300 LABELS render
                                                   FIXTURES_SETUP render_prefix)
foreach(name
    formats metadata refusals batch clashes folding pattern jobs interrupt concurrent options server_faults results disk streaming
    strip
    seed
    mask
    lists
    pipes
    damage
    parallel
)
  add_test(NAME render_${name}_test
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/render_${name}_test.sh
            $<TARGET_FILE:ombrel_frontend> $<TARGET_FILE:picture_tool> ${CMAKE_SOURCE_DIR}/samples/coffee.png)
  set_tests_properties(render_${name}_test PROPERTIES ENVIRONMENT "${frontend_test_env}" TIMEOUT 300 LABELS render
                                                      FIXTURES_REQUIRED render_prefix)
endforeach()
# Their file systems need root to be mounted; without, they say so and are skipped.
set_tests_properties(render_disk_test render_folding_test PROPERTIES SKIP_RETURN_CODE 77)
# The texts made from the options' table, held to the parser; no Wine.
add_test(NAME render_manual_test
  COMMAND ${CMAKE_CURRENT_LIST_DIR}/render_manual_test.sh
          $<TARGET_FILE:ombrel_frontend> $<TARGET_FILE:picture_tool> ${CMAKE_SOURCE_DIR}/samples/coffee.png
          ${OMBREL_MAN_PAGE} ${OMBREL_BASH_COMPLETION} ${CMAKE_SOURCE_DIR}/resources/Version.h)
set_tests_properties(render_manual_test PROPERTIES ENVIRONMENT "${frontend_test_env}" TIMEOUT 120 LABELS render)
# The front end's GoogleTest programs, each over the wing it needs.
function(ombrel_frontend_gtest name library)
  add_executable(${name} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE ${library} gtest gtest_main)
  add_test(NAME ${name} COMMAND ${name})
endfunction()
# The size check before Wine starts, on its own.
ombrel_frontend_gtest(picture_limit_test ombrel_frontend_core)
# The table of output formats, against the manual and libvips' savers.
ombrel_frontend_gtest(output_format_test ombrel_render_frontend_picture)
target_compile_definitions(output_format_test PRIVATE OMBREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# A result whose file cannot take all of it is never called written.
ombrel_frontend_gtest(short_write_test ombrel_render_frontend_picture)
# How a batch's servers share the processors.
ombrel_frontend_gtest(server_processors_test ombrel_frontend_core)
# The metadata code on blocks written byte by byte.
ombrel_frontend_gtest(result_metadata_test ombrel_frontend_core)
# The key of names a file system may take for one.
ombrel_frontend_gtest(folded_key_test ombrel_frontend_core)

include(${CMAKE_CURRENT_LIST_DIR}/fuzz.cmake)
