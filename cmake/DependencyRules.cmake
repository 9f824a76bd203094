# How the lists CoreDependencies.cmake and ActivityDependencies.cmake find what they name. Included by
# the build, where a missing dependency stops the configure, and by the installed package, which
# sets TESSARYN_DEPENDENCY_MISSING instead, so that its find_package reports the package not found.
# Every found library is an imported target; a list stops at the first one missing.

include(CMakeFindDependencyMacro)

macro(tessaryn_depend_package)
  if(TESSARYN_SOFT_DEPENDENCIES)
    find_dependency(${ARGV})
  else()
    find_package(${ARGV} REQUIRED)
  endif()
endmacro()

# pkg-config modules, as the imported target PkgConfig::<prefix>.
macro(tessaryn_depend_modules prefix)
  if(TESSARYN_SOFT_DEPENDENCIES)
    if(NOT TARGET PkgConfig::${prefix})
      pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${ARGN})
    endif()
    if(NOT TARGET PkgConfig::${prefix})
      tessaryn_dependency_missing("the pkg-config modules ${ARGN}")
      return()
    endif()
  else()
    pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET ${ARGN})
  endif()
endmacro()

# A library without a package of its own, as an imported target; `variable` caches its path.
macro(tessaryn_depend_library target variable name)
  if(NOT TARGET ${target})
    find_library(${variable} ${name})
    if(NOT ${variable})
      tessaryn_dependency_missing("the library ${name}")
      return()
    endif()
    add_library(${target} UNKNOWN IMPORTED)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${${variable}})
  endif()
endmacro()

# Headers only, as an interface target that gives their folder; `variable` caches the folder, which
# is looked for in the folders after the header's name first.
macro(tessaryn_depend_header target variable header)
  if(NOT TARGET ${target})
    find_path(${variable} ${header} PATHS ${ARGN})
    if(NOT ${variable})
      tessaryn_dependency_missing("the header ${header}")
      return()
    endif()
    add_library(${target} INTERFACE IMPORTED)
    set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${${variable}})
  endif()
endmacro()

macro(tessaryn_dependency_missing what)
  if(TESSARYN_SOFT_DEPENDENCIES)
    set(TESSARYN_DEPENDENCY_MISSING "${what}")
  else()
    message(FATAL_ERROR "${what} could not be found")
  endif()
endmacro()
