# tavik_add_header_check()
#
# The target header_check (part of every build) compiles each public header alone: one
# translation unit a header, "#include <name>" and nothing else, with -fsyntax-only and the
# project's warnings. A header that leans on what its includer happened to include before it, or
# that sits in an include cycle, fails the build here and not in the next program that includes
# it first.
#
# The headers are found by looking (every include/ folder one or two levels down, every header
# under it), so that a new module's headers are checked without a list to keep.
function(tavik_add_header_check)
  file(GLOB include_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/*/include ${CMAKE_SOURCE_DIR}/*/*/include)
  list(FILTER include_dirs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/(build|out)/")
  list(SORT include_dirs)
  set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Wno-unused-parameter)
  if(TAVIK_WERROR)
    list(APPEND flags -Werror)
  endif()
  foreach(dir ${include_dirs})
    list(APPEND flags -I${dir})
  endforeach()

  set(stamps)
  foreach(dir ${include_dirs})
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*.h)
    list(SORT headers)
    foreach(header ${headers})
      string(MAKE_C_IDENTIFIER ${header} id)
      file(RELATIVE_PATH module ${CMAKE_SOURCE_DIR} ${dir})
      string(MAKE_C_IDENTIFIER ${module} mid)
      set(unit ${CMAKE_BINARY_DIR}/header_check/${mid}/${id}.cpp)
      set(stamp ${unit}.ok)
      file(CONFIGURE OUTPUT ${unit} CONTENT "#include <${header}>\n")
      add_custom_command(OUTPUT ${stamp}
        COMMAND ${CMAKE_CXX_COMPILER} ${flags} -MD -MF ${stamp}.d -MT ${stamp} ${unit}
        COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
        DEPENDS ${unit}
        DEPFILE ${stamp}.d
        COMMENT "Header alone: ${module}/${header}"
        VERBATIM)
      list(APPEND stamps ${stamp})
    endforeach()
  endforeach()
  add_custom_target(header_check ALL DEPENDS ${stamps})
endfunction()
