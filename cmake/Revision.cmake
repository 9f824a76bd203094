# The source revision of the build, as a header that is rewritten only when the revision changes.
set(TESSARYN_REVISION_HEADER ${TESSARYN_GENERATED_ROOT}/tessaryn_revision.hpp)
add_custom_target(tessaryn_revision_header
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DOUTPUT=${TESSARYN_REVISION_HEADER}
          -P ${CMAKE_SOURCE_DIR}/cmake/WriteRevision.cmake
  BYPRODUCTS ${TESSARYN_REVISION_HEADER}
  COMMENT "Recording the source revision")
add_library(tessaryn_revision INTERFACE)
add_dependencies(tessaryn_revision tessaryn_revision_header)
target_include_directories(tessaryn_revision INTERFACE $<BUILD_INTERFACE:${TESSARYN_GENERATED_ROOT}>)
