# Every outside library, found once. All are Debian packages listed in scripts/packages. What the two
# products link is listed per product, in CoreDependencies.cmake and ActivityDependencies.cmake, so
# that the installed package finds only what the components a caller asks for link.

include(${CMAKE_CURRENT_LIST_DIR}/DependencyRules.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/CoreDependencies.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ActivityDependencies.cmake)

if(TESSARYN_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TESSARYN_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(ZLIB REQUIRED)
endif()
