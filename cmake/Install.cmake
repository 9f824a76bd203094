# `cmake --install` gives the executable, the headers, the resources and a CMake package, so that a
# program of its own links the installed libraries with
#
#   find_package(Tessaryn REQUIRED COMPONENTS Core)
#   target_link_libraries(app PRIVATE Tessaryn::Core)
#
# A component finds only the outside libraries it links: Core needs none of the desktop's. Without
# components the package finds everything, for Tessaryn::Core and Tessaryn::Activity.
#
# Every area is exported as Tessaryn::tessaryn_<area>; callers name only Tessaryn::Core and
# Tessaryn::Activity.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TESSARYN_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tessaryn)

function(tessaryn_install_products)
  get_property(areas GLOBAL PROPERTY TESSARYN_AREAS)
  get_property(executables GLOBAL PROPERTY TESSARYN_EXECUTABLES)
  set(libraries tessaryn_core tessaryn_activity_layer tessaryn_revision)
  foreach(area IN LISTS areas)
    tessaryn_target_of(${area} target)
    list(APPEND libraries ${target})
  endforeach()

  install(TARGETS ${libraries} EXPORT TessarynTargets
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(TARGETS ${executables} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/src/tessaryn DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
          FILES_MATCHING PATTERN "*.hpp")
  if(EXISTS ${CMAKE_SOURCE_DIR}/resources)
    install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tessaryn)
  endif()

  install(EXPORT TessarynTargets NAMESPACE Tessaryn:: DESTINATION ${TESSARYN_PACKAGE_DIR})
  configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/TessarynConfig.cmake.in
                                ${CMAKE_BINARY_DIR}/TessarynConfig.cmake INSTALL_DESTINATION ${TESSARYN_PACKAGE_DIR})
  write_basic_package_version_file(${CMAKE_BINARY_DIR}/TessarynConfigVersion.cmake
                                   COMPATIBILITY SameMinorVersion)
  install(FILES ${CMAKE_BINARY_DIR}/TessarynConfig.cmake ${CMAKE_BINARY_DIR}/TessarynConfigVersion.cmake
                ${CMAKE_SOURCE_DIR}/cmake/DependencyRules.cmake ${CMAKE_SOURCE_DIR}/cmake/CoreDependencies.cmake
                ${CMAKE_SOURCE_DIR}/cmake/ActivityDependencies.cmake
          DESTINATION ${TESSARYN_PACKAGE_DIR})
endfunction()
