# The reader's fuzz targets "avi" and "refavi", and "wave" of the WAVE media thread. With clang and TAVIK_LIBFUZZER they are
# libFuzzer binaries; otherwise a small driver replays and mutates the corpus files. The unit
# test avi_fuzz_corpus_test runs both corpora through the targets (under the sanitizers in the
# asan preset).
option(TAVIK_LIBFUZZER "Build the fuzz targets with libFuzzer (clang only)" OFF)

foreach(target avi refavi wave)
  add_executable(${target}_fuzz fuzz/${target}_fuzz.cpp fuzz/avi_fuzz_targets.cpp)
  if(TAVIK_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target}_fuzz PRIVATE -fsanitize=fuzzer)
    target_link_options(${target}_fuzz PRIVATE -fsanitize=fuzzer)
  else()
    target_sources(${target}_fuzz PRIVATE fuzz/avi_fuzz_driver.cpp)
  endif()
  target_include_directories(${target}_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/driver/include ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_link_libraries(${target}_fuzz PRIVATE engine engine_board_stubs)
endforeach()

if(TARGET win32_testsupport)
  tavik_add_test(avi_fuzz_corpus_test LABEL unit
    SOURCES tests/avi/avi_fuzz_corpus_test.cpp fuzz/avi_fuzz_targets.cpp
    LIBS engine engine_board_stubs win32_testsupport)
  target_include_directories(avi_fuzz_corpus_test PRIVATE ${PROJECT_SOURCE_DIR}/driver/include
    ${CMAKE_CURRENT_SOURCE_DIR}/fuzz ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_definitions(avi_fuzz_corpus_test PRIVATE AVI_FUZZ_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus")
endif()
