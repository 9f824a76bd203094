# Where the library finds its resource files when the running program has none installed beside it:
# the resources folder of the source tree that built it.
set(TESSARYN_RESOURCE_FOLDER ${CMAKE_SOURCE_DIR}/resources)
configure_file(${CMAKE_SOURCE_DIR}/cmake/tessaryn_resources.hpp.in ${TESSARYN_GENERATED_ROOT}/tessaryn_resources.hpp
               @ONLY)
