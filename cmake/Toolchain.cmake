# Compiler settings shared by every target.

find_program(TESSARYN_CCACHE ccache)
if(TESSARYN_CCACHE)
  # The base folder makes the cache hit across checkouts in different folders.
  set(launcher ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR} CCACHE_NOHASHDIR=true
      CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime ${TESSARYN_CCACHE})
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()

find_program(TESSARYN_MOLD mold)
if(TESSARYN_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

add_compile_options(-O2 -ffp-contract=off -Wall -Wextra -Wpedantic -Wnon-virtual-dtor
                    -fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
# GCC is the compiler of the project; clang builds only the fuzzers, where its own warnings do not fail.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wshadow=local -Werror)
endif()

set(TESSARYN_SANITIZE "" CACHE STRING "Sanitizers: empty, address, thread or fuzzer")
# GCC 12's flow analysis reports uninitialised optionals that are not, once sanitizers instrument the code.
if(TESSARYN_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-maybe-uninitialized)
endif()
if(TESSARYN_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=address,undefined)
elseif(TESSARYN_SANITIZE STREQUAL "fuzzer")
  # Coverage for libFuzzer everywhere; only the fuzz targets link its driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
                      -g1)
  add_link_options(-fsanitize=address,undefined)
elseif(TESSARYN_SANITIZE STREQUAL "thread")
  # Asio's handlers pass through std::atomic_thread_fence, which ThreadSanitizer does not model and
  # GCC warns of. The loopback HTTP client runs each exchange on the calling thread alone, so no fence
  # orders anything between threads there.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1 -Wno-tsan)
  add_link_options(-fsanitize=thread)
endif()
