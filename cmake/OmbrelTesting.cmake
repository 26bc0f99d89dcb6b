# GoogleTest built with the cross compiler; every test program runs under
# Wine as one ctest entry.
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
include(${CMAKE_CURRENT_LIST_DIR}/GoogleTest.cmake)

# ombrel_add_test(NAME name SOURCES ... [LIBS ...] [DISPLAY])
#   A GoogleTest program linked with the stand-in host. DISPLAY marks tests
#   that open windows; they get the X display the test run started.
function(ombrel_add_test)
  cmake_parse_arguments(T "DISPLAY" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  ombrel_target_defaults(${T_NAME})
  target_link_libraries(${T_NAME} PRIVATE ombrel_testhost gtest gtest_main ${T_LIBS})
  target_link_options(${T_NAME} PRIVATE ${OMBREL_STATIC_RUNTIME})
  add_dependencies(${T_NAME} Ombrel)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 180)
  if(T_DISPLAY)
    # One window test at a time: the display has one active window and one
    # keyboard focus, which parallel test programs would take from each other.
    set_tests_properties(${T_NAME} PROPERTIES LABELS display RESOURCE_LOCK display)
  endif()
endfunction()
