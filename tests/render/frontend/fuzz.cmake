# The front end's own parsers under libFuzzer (native/ has the helpers):
# the picture file's end, header and size checks, seeded with small pictures
# that libvips makes at test time, and the metadata a result is written
# with, seeded with pictures carrying real blocks (its reader of the
# server's messages is the protocol's, fuzzed in tests/render/protocol/).
# The front end's sources are compiled once more for them, instrumented;
# bounded runs here, the longer ones in tests/README.md.
if(OMBREL_FUZZING)
  set(frontend_sources "")
  foreach(wing ${OMBREL_FRONTEND_WINGS})
    get_target_property(sources ombrel_render_frontend_${wing} SOURCES)
    list(TRANSFORM sources PREPEND ${CMAKE_SOURCE_DIR}/render/frontend/${wing}/)
    list(APPEND frontend_sources ${sources})
  endforeach()
  foreach(target picture_file_fuzz metadata_fuzz)
    ombrel_fuzz_target(${target} ${CMAKE_CURRENT_LIST_DIR}/${target}.cpp ${frontend_sources})
    target_compile_definitions(${target} PRIVATE OMBREL_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE PkgConfig::VIPS PkgConfig::EXIF PkgConfig::EXEMPI PkgConfig::WEBPMUX
                          PkgConfig::JPEG PkgConfig::ZLIB PkgConfig::EXIV2 PkgConfig::XXHASH
                          X11::X11 pthread)
  endforeach()

  set(picture_seeds ${CMAKE_CURRENT_BINARY_DIR}/picture-fuzz-seeds)
  add_test(NAME render_picture_fuzz_seeds
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_fuzz_pictures.sh ${picture_seeds})
  set_tests_properties(render_picture_fuzz_seeds PROPERTIES FIXTURES_SETUP picture_fuzz_seeds)
  # With the inputs of faults it found, kept as they were found. libvips'
  # worker threads hand blocks over in ways that LeakSanitizer, checking
  # after an input, once took for a leak (never again when the input ran
  # alone): leaks are looked for when the run ends instead.
  ombrel_fuzz_run(native_picture_file_fuzz picture_file_fuzz ${picture_seeds} -runs=3000 -max_len=4096
                  -detect_leaks=0 ${CMAKE_CURRENT_LIST_DIR}/picture-file-regressions)
  set_tests_properties(native_picture_file_fuzz PROPERTIES FIXTURES_REQUIRED picture_fuzz_seeds)

  # The metadata code, seeded with pictures carrying real metadata blocks
  # (made with the picture tool, ExifTool and ImageMagick).
  set(metadata_seeds ${CMAKE_CURRENT_BINARY_DIR}/metadata-fuzz-seeds)
  add_test(NAME render_metadata_fuzz_seeds
           COMMAND ${CMAKE_CURRENT_LIST_DIR}/make_metadata_pictures.sh ${metadata_seeds} $<TARGET_FILE:picture_tool>)
  set_tests_properties(render_metadata_fuzz_seeds PROPERTIES FIXTURES_SETUP metadata_fuzz_seeds)
  # With the inputs of faults it found, kept as they were found.
  ombrel_fuzz_run(native_metadata_fuzz metadata_fuzz ${metadata_seeds} -runs=1500 -max_len=16384 -detect_leaks=0
                  ${CMAKE_CURRENT_LIST_DIR}/metadata-fuzz-regressions)
  set_tests_properties(native_metadata_fuzz PROPERTIES FIXTURES_REQUIRED metadata_fuzz_seeds)
endif()
