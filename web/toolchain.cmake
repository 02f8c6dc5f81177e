# Debian's emscripten with a compiler cache of our own inside the build tree: the system cache
# is read-only (frozen), so its prebuilt sysroot is linked in and only the lock and any new
# libraries are written here. Works for a fresh clone and for a user who is not root.
set(QXGPX_EMSCRIPTEN_ROOT "/usr/share/emscripten" CACHE PATH "Debian's emscripten")
if(NOT DEFINED ENV{EM_CACHE})
  set(ENV{EM_CACHE} "${CMAKE_BINARY_DIR}/emcache")
endif()
if(NOT DEFINED ENV{NODE_PATH})
  # emscripten's JavaScript tools load their node modules from Debian's folder.
  set(ENV{NODE_PATH} "/usr/share/nodejs")
endif()
set(_qxgpx_cache "$ENV{EM_CACHE}")
if(NOT EXISTS "${_qxgpx_cache}/sysroot" AND EXISTS "${QXGPX_EMSCRIPTEN_ROOT}/cache/sysroot")
  file(MAKE_DIRECTORY "${_qxgpx_cache}")
  file(CREATE_LINK "${QXGPX_EMSCRIPTEN_ROOT}/cache/sysroot" "${_qxgpx_cache}/sysroot" SYMBOLIC)
  file(COPY "${QXGPX_EMSCRIPTEN_ROOT}/cache/sysroot_install.stamp" DESTINATION "${_qxgpx_cache}")
endif()

include("${QXGPX_EMSCRIPTEN_ROOT}/cmake/Modules/Platform/Emscripten.cmake")

# The same environment for every compile and link of the build itself.
set(CMAKE_CXX_COMPILER_LAUNCHER
    "${CMAKE_COMMAND};-E;env;EM_CACHE=${_qxgpx_cache};NODE_PATH=$ENV{NODE_PATH}")
set(CMAKE_CXX_LINKER_LAUNCHER "${CMAKE_CXX_COMPILER_LAUNCHER}")
