# Writes THIRD-PARTY-NOTICES.txt: the Debian copyright file of every package whose code is
# compiled or linked into a download, whole, after a short table of what each covers.
#   cmake -DOUTPUT=file -P third_party_notices.cmake
# A missing file stops the build: a download without its notices may not be passed on.
set(parts
  "fast_float (number reading, in every program and the page)|libfast-float-dev"
  "the IANA time zone database (the zones, in every program and the page)|tzdata"
  "CLI11 (options of qxgpx-convert)|libcli11-dev"
  "GCC runtime: libgcc and libstdc++ (qxgpx-convert.exe, linked statically)|gcc-mingw-w64-base"
  "mingw-w64 runtime and winpthreads (qxgpx-convert.exe, linked statically)|mingw-w64-common"
  "emscripten: libc++, libc++abi, musl and its runtime (the page's WebAssembly module)|emscripten"
  "NSIS (the stub of the Windows installer)|nsis")
# Data carried in the tree, with the licence file beside it.
set(tree_parts
  "the zone grid (the zone at a place, in every program and the page): tzlookup 1.4.0 over tz_world (CC0)|third-party/zone-grid/LICENSE")
# Licences that the files above refer to by their place on a Debian system.
set(licences Apache-2.0 GPL-3)

set(text "qxgpx is under the MIT licence (LICENSE.txt; in the Debian package, its copyright\n")
string(APPEND text "file). It carries parts of the projects below, each under its own licence. Their\n")
string(APPEND text "copyright files are reproduced from the Debian 12 packages the downloads were built with.\n\n")
foreach(part IN LISTS parts)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 title)
  list(GET fields 1 package)
  string(APPEND text "  ${title}: Debian package ${package}\n")
endforeach()
foreach(part IN LISTS tree_parts)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 title)
  list(GET fields 1 file)
  string(APPEND text "  ${title}: ${file} of the source\n")
endforeach()
string(APPEND text "\nThe licences these files name by their place on a Debian system follow at the end:\n")
foreach(licence IN LISTS licences)
  string(APPEND text "  /usr/share/common-licenses/${licence}\n")
endforeach()

set(rule "================================================================================")
foreach(part IN LISTS parts)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 title)
  list(GET fields 1 package)
  set(file "/usr/share/doc/${package}/copyright")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: install ${package} (scripts/packages.txt)")
  endif()
  file(READ "${file}" body)
  string(APPEND text "\n${rule}\n${title}\n${file}\n${rule}\n\n${body}")
endforeach()
foreach(part IN LISTS tree_parts)
  string(REPLACE "|" ";" fields "${part}")
  list(GET fields 0 title)
  list(GET fields 1 file)
  file(READ "${CMAKE_CURRENT_LIST_DIR}/../${file}" body)
  string(APPEND text "\n${rule}\n${title}\n${file}\n${rule}\n\n${body}")
endforeach()
foreach(licence IN LISTS licences)
  set(file "/usr/share/common-licenses/${licence}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing (base-files)")
  endif()
  file(READ "${file}" body)
  string(APPEND text "\n${rule}\n${file}\n${rule}\n\n${body}")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
