# The outside libraries that Tessaryn::Core links. The build and the installed package both read
# this list; each says beforehand what a missing one does (tessaryn_depend_* in Dependencies.cmake
# and in TessarynConfig.cmake).

tessaryn_depend_package(Boost 1.81.0 EXACT CONFIG COMPONENTS json url)
tessaryn_depend_package(ICU COMPONENTS uc i18n data)
tessaryn_depend_package(OpenSSL)
tessaryn_depend_package(CURL)
tessaryn_depend_package(fmt)
tessaryn_depend_package(Threads)
tessaryn_depend_package(PkgConfig)
tessaryn_depend_modules(PCRE2 libpcre2-8)
tessaryn_depend_library(cctz::cctz CCTZ_LIBRARY cctz)
