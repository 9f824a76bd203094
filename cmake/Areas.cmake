# One area is one folder of sources and one static library. An area's CMakeLists.txt is a single
# line naming what it uses, for example:
#
#   tessaryn_area(USES foundation/core Boost::json)
#
# Names with a slash are other areas; anything else is passed to the linker as it stands. Sources are
# found by globbing, so adding a file or an area edits no shared file.

set(TESSARYN_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src/tessaryn)
set(TESSARYN_GENERATED_ROOT ${CMAKE_BINARY_DIR}/generated)

function(tessaryn_target_of area out)
  string(REPLACE "/" "_" name "${area}")
  set(${out} tessaryn_${name} PARENT_SCOPE)
endfunction()

function(tessaryn_resolve_uses out)
  set(resolved)
  foreach(use IN LISTS ARGN)
    if(use MATCHES "/" AND NOT use MATCHES "::")
      tessaryn_target_of(${use} target)
      list(APPEND resolved ${target})
    else()
      list(APPEND resolved ${use})
    endif()
  endforeach()
  set(${out} ${resolved} PARENT_SCOPE)
endfunction()

# Adds every folder below `root` that has a CMakeLists.txt, in a stable order.
function(tessaryn_add_area_folders root)
  file(GLOB_RECURSE lists RELATIVE ${root} CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  list(SORT lists)
  get_filename_component(root_name ${root} NAME)
  foreach(list_file IN LISTS lists)
    get_filename_component(folder ${list_file} DIRECTORY)
    if(NOT folder STREQUAL "support" AND NOT folder MATCHES "^fuzz")
      add_subdirectory(${root}/${folder} ${CMAKE_BINARY_DIR}/areas/${root_name}/${folder})
    endif()
  endforeach()
endfunction()

function(tessaryn_area)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "USES")
  file(RELATIVE_PATH area ${TESSARYN_SOURCE_ROOT} ${CMAKE_CURRENT_SOURCE_DIR})
  tessaryn_target_of(${area} target)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tessaryn_resolve_uses(uses ${arg_USES})
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src>
                               $<BUILD_INTERFACE:${TESSARYN_GENERATED_ROOT}> $<INSTALL_INTERFACE:include>)
    target_link_libraries(${target} PUBLIC ${uses})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/src>
                               $<BUILD_INTERFACE:${TESSARYN_GENERATED_ROOT}> $<INSTALL_INTERFACE:include>)
    target_link_libraries(${target} INTERFACE ${uses})
  endif()
  set_property(GLOBAL APPEND PROPERTY TESSARYN_AREAS ${area})
endfunction()

# The executable in src/cli: `tessaryn_executable(NAME tessaryn-activity-recorder USES ...)`.
function(tessaryn_executable)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "USES")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tessaryn_resolve_uses(uses ${arg_USES})
  add_executable(${arg_NAME} ${sources})
  target_link_libraries(${arg_NAME} PRIVATE ${uses})
  set_property(GLOBAL APPEND PROPERTY TESSARYN_EXECUTABLES ${arg_NAME})
endfunction()

# The test program of the area that this folder mirrors: tests/foundation/json tests foundation/json.
function(tessaryn_tests)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "USES")
  file(RELATIVE_PATH area ${CMAKE_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
  tessaryn_target_of(${area} area_target)
  string(REPLACE "/" "_" name "${area}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tessaryn_resolve_uses(uses ${arg_USES})
  add_executable(test_${name} ${sources})
  set_target_properties(test_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # tests/cli has no library to link: it runs the executable.
  if(TARGET ${area_target})
    target_link_libraries(test_${name} PRIVATE ${area_target})
  endif()
  target_link_libraries(test_${name} PRIVATE ${uses} tessaryn_test_support GTest::gtest_main GTest::gmock)
  add_test(NAME ${area} COMMAND test_${name})
  set_tests_properties(${area} PROPERTIES LABELS ${area}
    ENVIRONMENT "TESSARYN_SOURCE_DIR=${CMAKE_SOURCE_DIR};TESSARYN_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

# The benchmark program of an area: benchmarks/foundation/json measures foundation/json.
function(tessaryn_benchmark)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "" "USES")
  file(RELATIVE_PATH area ${CMAKE_SOURCE_DIR}/benchmarks ${CMAKE_CURRENT_SOURCE_DIR})
  tessaryn_target_of(${area} area_target)
  string(REPLACE "/" "_" name "${area}")
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  tessaryn_resolve_uses(uses ${arg_USES})
  add_executable(bench_${name} ${sources})
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
  target_link_libraries(bench_${name} PRIVATE ${area_target} ${uses} tessaryn_bench_support benchmark::benchmark)
endfunction()

# The two libraries that callers link: Tessaryn::Core (foundation, activity, library) and
# Tessaryn::Activity (the desktop, capture and model layer on top of it).
function(tessaryn_add_products)
  get_property(areas GLOBAL PROPERTY TESSARYN_AREAS)
  add_library(tessaryn_core INTERFACE)
  add_library(tessaryn_activity_layer INTERFACE)
  foreach(area IN LISTS areas)
    tessaryn_target_of(${area} target)
    if(area MATCHES "^(foundation|activity|library)/")
      target_link_libraries(tessaryn_core INTERFACE ${target})
    else()
      target_link_libraries(tessaryn_activity_layer INTERFACE ${target})
    endif()
  endforeach()
  target_link_libraries(tessaryn_activity_layer INTERFACE tessaryn_core)
  set_target_properties(tessaryn_core PROPERTIES EXPORT_NAME Core)
  set_target_properties(tessaryn_activity_layer PROPERTIES EXPORT_NAME Activity)
  add_library(Tessaryn::Core ALIAS tessaryn_core)
  add_library(Tessaryn::Activity ALIAS tessaryn_activity_layer)
endfunction()

# One fuzz target of tests/fuzz: `tessaryn_fuzzer(NAME json USES foundation/json)` builds
# json_fuzzer.cpp as the libFuzzer program fuzz_json in the fuzz preset, and otherwise as the test
# fuzz/json, which runs the target once on every file of cases/json.
function(tessaryn_fuzzer)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "USES")
  tessaryn_resolve_uses(uses ${arg_USES})
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/${arg_NAME}_fuzzer.cpp)
  if(TESSARYN_BUILD_FUZZERS)
    add_executable(fuzz_${arg_NAME} ${source})
    target_link_options(fuzz_${arg_NAME} PRIVATE -fsanitize=fuzzer)
    set_target_properties(fuzz_${arg_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  else()
    add_executable(fuzz_${arg_NAME} ${source} ${CMAKE_CURRENT_SOURCE_DIR}/replay_main.cpp)
    set_target_properties(fuzz_${arg_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME fuzz/${arg_NAME} COMMAND fuzz_${arg_NAME} ${CMAKE_CURRENT_SOURCE_DIR}/cases/${arg_NAME})
    set_tests_properties(fuzz/${arg_NAME} PROPERTIES LABELS fuzz)
  endif()
  target_link_libraries(fuzz_${arg_NAME} PRIVATE ${uses})
endfunction()
