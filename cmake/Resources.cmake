# tavik_add_resources(<target> <script.rc>... [INCLUDES <folder>...] [DEFINES NAME[=value]...])
#
# Compiles a module's resource scripts at build time with the project's resource compiler
# (tools/rescomp) into one C++ source that is added to the target; that source registers the
# module's resource table with the layer when the module is loaded (win32x/resources.h). The
# scripts are UTF-8; they may include the layer's headers (<windows.h>) for the constants of
# styles and languages, and the target's own headers ("resource.h"). A script, a header or a
# file it names (bitmaps, icons, data) that changes compiles the scripts again.
function(tavik_add_resources target)
  cmake_parse_arguments(R "" "" "INCLUDES;DEFINES" ${ARGN})
  if(NOT R_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "tavik_add_resources(${target}): no scripts")
  endif()
  # One call a module: the scripts are compiled together, so that the numbers of their icon
  # images and their string tables do not collide.
  get_target_property(done ${target} TAVIK_RESOURCES_ADDED)
  if(done)
    message(FATAL_ERROR "tavik_add_resources(${target}): give all of the module's scripts in one call")
  endif()
  set_target_properties(${target} PROPERTIES TAVIK_RESOURCES_ADDED TRUE)
  set(scripts)
  foreach(script ${R_UNPARSED_ARGUMENTS})
    get_filename_component(path ${script} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND scripts ${path})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.cpp)
  set(args -o ${out} -d ${out}.d -I ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(dir ${R_INCLUDES})
    get_filename_component(path ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND args -I ${path})
  endforeach()
  # The layer's headers and the class library's, for <windows.h> and <afxres.h>.
  list(APPEND args -I ${PROJECT_SOURCE_DIR}/platform/win32/include -I ${PROJECT_SOURCE_DIR}/platform/mfc/include)
  foreach(def ${R_DEFINES})
    list(APPEND args -D ${def})
  endforeach()
  add_custom_command(
    OUTPUT ${out}
    COMMAND rescomp ${args} ${scripts}
    DEPENDS rescomp ${scripts}
    DEPFILE ${out}.d
    COMMENT "Compiling the resource scripts of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${out})
endfunction()
