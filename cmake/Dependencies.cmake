# Every outside library, found once. All are Debian packages listed in scripts/packages. The installed
# package includes this file too, to find what its static libraries link.

find_package(Boost 1.81.0 EXACT REQUIRED CONFIG COMPONENTS json url)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
find_package(fmt REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
pkg_check_modules(SYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-screensaver xcb-res)
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)
# The desktop layer takes only the role and state numbers of the accessibility headers; it speaks to
# the bus itself and never links the library.
find_path(ATSPI_CONSTANTS_DIR atspi/atspi-constants.h PATHS ${ATSPI_INCLUDE_DIRS} REQUIRED)
if(NOT TARGET atspi::constants)
  add_library(atspi::constants INTERFACE IMPORTED)
  set_target_properties(atspi::constants PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${ATSPI_CONSTANTS_DIR})
endif()

find_library(CCTZ_LIBRARY cctz REQUIRED)
if(NOT TARGET cctz::cctz)
  add_library(cctz::cctz UNKNOWN IMPORTED)
  set_target_properties(cctz::cctz PROPERTIES IMPORTED_LOCATION ${CCTZ_LIBRARY})
endif()

if(TESSARYN_BUILD_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TESSARYN_BUILD_BENCHMARKS)
  find_package(benchmark REQUIRED)
  find_package(nlohmann_json REQUIRED)
  find_package(ZLIB REQUIRED)
endif()
