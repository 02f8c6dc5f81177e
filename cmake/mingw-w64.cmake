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
  # Wine names the build machine's files in the character set of the locale it starts in: the
  # tests' Chinese file names need UTF-8, in whatever locale the build runs (none, on a fresh
  # system's root login).
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env LC_ALL=C.UTF-8 ${QXGPX_WINE})
  # Wine shows the build machine's / as drive Z:; paths of the build tree compiled into the
  # tests need it.
  set(QXGPX_PATH_PREFIX "Z:")
endif()
