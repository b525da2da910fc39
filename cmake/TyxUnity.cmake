# Unity builds. The presets used by CI (release, asan) set CMAKE_UNITY_BUILD,
# so each library and test program is compiled as a few large translation
# units of TYX_UNITY_BATCH sources each: the standard and GoogleTest headers
# and the project's own headers are then parsed, and their inline functions
# compiled, once per batch instead of once per source. A developer who edits
# one file and wants only that file recompiled configures with
# -DCMAKE_UNITY_BUILD=OFF; both forms build the same program.
#
# A source that defines, in an unnamed namespace, a name that a neighbour
# also defines (a unit number, a local constant, a helper) cannot share a
# translation unit with it. Such sources are listed in cmake/unity-alone.txt
# (a path from the top of the tree a line, # for comments) and compiled on
# their own; a new source that clashes with a neighbour joins the list, or
# takes a name of its own.
set(TYX_UNITY_BATCH 8 CACHE STRING "Sources in one translation unit of a unity build")
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${TYX_UNITY_BATCH})
set(TYX_UNITY_ALONE_FILE ${CMAKE_SOURCE_DIR}/cmake/unity-alone.txt CACHE FILEPATH
    "The list of sources that a unity build compiles alone")

function(tyx_unity_alone_sources)
  if(NOT EXISTS ${TYX_UNITY_ALONE_FILE})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TYX_UNITY_ALONE_FILE})
  # The directories this configuration added: a listed source of a folder
  # that is not built (the tests or benchmarks switched off) is passed over.
  set(added "")
  set(pending ${CMAKE_SOURCE_DIR})
  while(pending)
    list(POP_FRONT pending d)
    get_property(subdirs DIRECTORY ${d} PROPERTY SUBDIRECTORIES)
    list(APPEND added ${subdirs})
    list(APPEND pending ${subdirs})
  endwhile()
  file(STRINGS ${TYX_UNITY_ALONE_FILE} lines)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" path)
    if(path STREQUAL "" OR path MATCHES "^#")
      continue()
    endif()
    set(file ${CMAKE_SOURCE_DIR}/${path})
    if(NOT EXISTS ${file})
      message(WARNING "cmake/unity-alone.txt names ${path}, which does not exist")
      continue()
    endif()
    # A source is compiled in the directory of the target that lists it: the
    # file's own folder, or the one above it (builder3d/editors/,
    # tests/plugin_glue/libraries/).
    get_filename_component(dir ${file} DIRECTORY)
    get_filename_component(parent ${dir} DIRECTORY)
    set(dirs "")
    foreach(d IN ITEMS ${dir} ${parent})
      if(d IN_LIST added)
        list(APPEND dirs ${d})
      endif()
    endforeach()
    if(dirs)
      set_source_files_properties(${file} DIRECTORY ${dirs}
        PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
