# tavik_add_header_check()
#
# The target header_check (part of every build) compiles each public header alone: one
# translation unit a header, "#include <name>" and nothing else, with -fsyntax-only and the
# project's warnings. A header that leans on what its includer happened to include before it, or
# that sits in an include cycle, fails the build here and not in the next program that includes
# it first.
#
# The headers are found by looking (every include/ folder one or two levels down, every header
# under it), so that a new module's headers are checked without a list to keep. They are compiled
# with the include folders that the project's libraries publish (include/ and the like of
# engine/plugin), not with those of test support.
function(tavik_collect_public_includes dir out)
  set(found ${${out}})
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(includes ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(includes)
      list(APPEND found ${includes})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    tavik_collect_public_includes(${sub} found)
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(tavik_add_header_check)
  file(GLOB include_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/*/include ${CMAKE_SOURCE_DIR}/*/*/include)
  list(FILTER include_dirs EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/(build|out)/")
  list(SORT include_dirs)
  set(search ${include_dirs})
  tavik_collect_public_includes(${CMAKE_SOURCE_DIR} search)
  list(FILTER search EXCLUDE REGEX "\\$<|/tests(/|$)|^${CMAKE_BINARY_DIR}")
  list(REMOVE_DUPLICATES search)
  set(flags -std=c++20 -fsyntax-only -Wall -Wextra -Wno-unused-parameter)
  if(TAVIK_WERROR)
    list(APPEND flags -Werror)
  endif()
  foreach(dir ${search})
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
