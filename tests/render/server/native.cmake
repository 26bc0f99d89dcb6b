# The server's pattern arithmetic is platform-free: built for the build
# machine too, with the engine of the checking build, so that it is tested
# without Wine (render_server_test holds the whole to the stand-in host).
add_executable(pattern_runs_test ${CMAKE_CURRENT_LIST_DIR}/pattern_runs_test.cpp
                                 ${CMAKE_SOURCE_DIR}/render/server/PatternRuns.cpp)
target_compile_features(pattern_runs_test PRIVATE cxx_std_17)
target_include_directories(pattern_runs_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(pattern_runs_test PRIVATE ombrel_effect gtest gtest_main)
add_test(NAME pattern_runs_test COMMAND pattern_runs_test)
