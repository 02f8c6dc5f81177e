# Cross-compiles for 64-bit Windows with Debian's mingw-w64 (POSIX threads, static runtime);
# what the build runs, such as the tests, runs under wine64.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(QXGPX_WINE NAMES wine64 wine PATHS /usr/lib/wine)
if(QXGPX_WINE)
  # The tests under it start in a UTF-8 locale of their own (tests/CMakeLists.txt), whatever
  # the caller's: wine names the build machine's files in the locale's character set.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QXGPX_WINE})
  # Wine shows the build machine's / as drive Z:; paths of the build tree compiled into the
  # tests need it.
  set(QXGPX_PATH_PREFIX "Z:")
endif()
