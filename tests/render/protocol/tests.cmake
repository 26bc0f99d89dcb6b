# The pipe protocol's own rules, platform-free, built for the build machine.
add_executable(render_protocol_test ${CMAKE_CURRENT_LIST_DIR}/fail_text_test.cpp)
target_compile_features(render_protocol_test PRIVATE cxx_std_17)
target_include_directories(render_protocol_test PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(render_protocol_test PRIVATE gtest gtest_main)
add_test(NAME render_protocol_test COMMAND render_protocol_test)

# The layout the Python bench reads, checked against the headers as it is
# printed.
add_executable(render_protocol_layout ${CMAKE_CURRENT_LIST_DIR}/render_protocol_layout.cpp)
target_compile_features(render_protocol_layout PRIVATE cxx_std_17)
target_include_directories(render_protocol_layout PRIVATE ${CMAKE_SOURCE_DIR})
add_test(NAME render_protocol_layout_test COMMAND render_protocol_layout)

# Each end's reader of the other's messages under libFuzzer, built here from
# the headers both ends include: the server's of the front end's jobs, the
# front end's of the server's greeting and answers.
if(OMBREL_FUZZING)
  ombrel_fuzz_target(job_requests_fuzz ${CMAKE_CURRENT_LIST_DIR}/job_requests_fuzz.cpp)
  ombrel_fuzz_run(native_job_requests_fuzz job_requests_fuzz ${CMAKE_CURRENT_LIST_DIR}/job-requests-corpus
                  -runs=20000 -max_len=512)
  ombrel_fuzz_target(server_messages_fuzz ${CMAKE_CURRENT_LIST_DIR}/server_messages_fuzz.cpp)
  ombrel_fuzz_run(native_server_messages_fuzz server_messages_fuzz
                  ${CMAKE_CURRENT_LIST_DIR}/server-messages-corpus -runs=20000 -max_len=512)
endif()
