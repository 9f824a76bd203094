# The outside libraries that Tessaryn::Activity links beyond those of Tessaryn::Core: the desktop's.
# Read as CoreDependencies.cmake is.

tessaryn_depend_package(PkgConfig)
tessaryn_depend_modules(SYSTEMD libsystemd)
tessaryn_depend_modules(XCB xcb xcb-screensaver xcb-res)
# The desktop layer takes only the role and state numbers of the accessibility headers; it speaks to
# the bus itself and never links the library.
tessaryn_depend_modules(ATSPI atspi-2)
tessaryn_depend_header(atspi::constants ATSPI_CONSTANTS_DIR atspi/atspi-constants.h ${ATSPI_INCLUDE_DIRS})
