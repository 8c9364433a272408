# tavik_add_test_count()
#
# The test TestBinaries.EveryTestSourceBuilt holds the test binaries that CMake registers
# (tavik_add_test) against the folders that hold tests: every *_test.cpp and *_tests.cpp of the
# source tree must be a source of a registered test binary. A test folder left out of the build,
# or a test source dropped from its binary's list, fails this test and does not simply go
# unrun.
#
# Run as a script (cmake -P) it does the comparison: SOURCE_DIR is the source tree, LIST the file
# of registered sources that tavik_add_test_count() writes at configure time.
if(CMAKE_SCRIPT_MODE_FILE)
  file(STRINGS ${LIST} lines)
  set(registered)
  set(binaries 0)
  foreach(line ${lines})
    if(line MATCHES "^binary ")
      math(EXPR binaries "${binaries} + 1")
    else()
      list(APPEND registered ${line})
    endif()
  endforeach()
  file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*_test.cpp ${SOURCE_DIR}/*_tests.cpp)
  list(FILTER found EXCLUDE REGEX "^(build|out)/")
  set(missing)
  set(folders)
  foreach(source ${found})
    get_filename_component(folder ${source} DIRECTORY)
    list(APPEND folders ${folder})
    list(FIND registered ${SOURCE_DIR}/${source} at)
    if(at EQUAL -1)
      list(APPEND missing ${source})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES folders)
  list(LENGTH found nsources)
  list(LENGTH folders nfolders)
  message(STATUS "${binaries} test binaries registered; ${nsources} test sources in ${nfolders} folders")
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "test sources in no registered test binary:\n  ${text}")
  endif()
  return()
endif()

function(tavik_add_test_count)
  get_property(binaries GLOBAL PROPERTY TAVIK_TEST_BINARIES)
  set(lines)
  foreach(name ${binaries})
    list(APPEND lines "binary ${name}")
    get_target_property(dir ${name} SOURCE_DIR)
    get_target_property(sources ${name} SOURCES)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      list(APPEND lines ${path})
    endforeach()
  endforeach()
  list(JOIN lines "\n" text)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/test_sources.txt CONTENT "${text}\n")
  add_test(NAME TestBinaries.EveryTestSourceBuilt
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DLIST=${CMAKE_BINARY_DIR}/test_sources.txt
            -P ${CMAKE_SOURCE_DIR}/cmake/TestCount.cmake)
  set_tests_properties(TestBinaries.EveryTestSourceBuilt PROPERTIES LABELS unit)
endfunction()
