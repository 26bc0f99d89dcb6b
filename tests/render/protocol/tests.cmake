# The pipe protocol's own rules, platform-free, built for the build machine.
add_executable(render_protocol_test ${CMAKE_CURRENT_LIST_DIR}/fail_text_test.cpp)
target_compile_features(render_protocol_test PRIVATE cxx_std_17)
target_include_directories(render_protocol_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(render_protocol_test PRIVATE gtest gtest_main)
add_test(NAME render_protocol_test COMMAND render_protocol_test)
