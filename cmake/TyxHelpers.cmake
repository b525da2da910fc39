# tyx_library(name SOURCES ... DEPENDS ...): the static library of one folder.
function(tyx_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
  # In the sanitizer build the libraries are compiled at -O1 (the test code
  # stays at the preset's -O0): the field sums and step loops the suites run
  # are then about three times faster under the sanitizers, which still see
  # every access, and the build takes about as long.
  if(TYX_SANITIZE)
    target_compile_options(${name} PRIVATE -O1)
  endif()
endfunction()

# tyx_test(name SOURCES ... DEPENDS ... [LABELS ...]): one GoogleTest executable,
# its cases registered with CTest. Tests run in their own build directory; each
# test that touches files makes its own temporary directory. The cases are
# listed when ctest runs (PRE_TEST), not at every link, so a build does not
# start each test program, and the sanitizer build, whose suites run as whole
# programs, starts none.
function(tyx_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  # The test code itself is compiled at -O1 in the release build: the code
  # under test is the libraries', compiled as the programs are, and -O3 on
  # the large bodies that the test macros expand to costs a third of the
  # build for no check that it adds.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  target_compile_definitions(${name} PRIVATE
    TYX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    TYX_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TYX_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${ARG_LABELS}"
    DISCOVERY_TIMEOUT 60
    DISCOVERY_MODE PRE_TEST)
endfunction()

# tyx_plugin(target NAME base [DIRECTORY dir] SOURCES ... [DEPENDS ...]): a
# plug-in library, the shared library <base>.so that the programs load by
# base name. Only the entries marked for export are visible. Without
# DIRECTORY it lands beside the programs (bin/).
function(tyx_plugin target)
  cmake_parse_arguments(ARG "" "NAME;DIRECTORY" "SOURCES;DEPENDS" ${ARGN})
  add_library(${target} SHARED ${ARG_SOURCES})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPENDS})
  set_target_properties(${target} PROPERTIES
    PREFIX "" SUFFIX ".so" OUTPUT_NAME ${ARG_NAME} NO_SONAME ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  # Installed where the build puts it, since the programs load their
  # plug-ins from beside themselves; the plug-ins that tests and benchmarks
  # build elsewhere are not installed.
  set(destination bin)
  if(ARG_DIRECTORY)
    set_target_properties(${target} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ARG_DIRECTORY})
    file(RELATIVE_PATH destination ${CMAKE_BINARY_DIR} ${ARG_DIRECTORY})
  endif()
  if(destination MATCHES "^bin(/|$)")
    install(TARGETS ${target} LIBRARY DESTINATION ${destination})
  endif()
endfunction()
