# Writes the zone grid of third-party/zone-grid as C++ (core/base/zone_grid_p.h declares it),
# the same bytes for every target, since nothing is read at run time.
#   cmake -DGRID=folder -DOUTPUT=file.cpp -P embed_zone_grid.cmake
file(READ "${GRID}/zone_runs.bin" table HEX)
string(LENGTH "${table}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," table "${table}")
# 24 bytes a line (CMake's expressions know no counted repeats).
string(REPEAT "0x[0-9a-f][0-9a-f]," 24 line)
string(REGEX REPLACE "(${line})" "\\1\n" table "${table}")

file(STRINGS "${GRID}/zone_names.txt" names ENCODING UTF-8)
set(name_lines "")
list(LENGTH names name_count)
foreach(name IN LISTS names)
  # A name goes into a string literal as it is: tzdata's names are of these characters only.
  if(NOT name MATCHES "^[A-Za-z0-9_/+-]+$")
    message(FATAL_ERROR "${GRID}/zone_names.txt: [${name}] is not a zone name")
  endif()
  string(APPEND name_lines "    \"${name}\",\n")
endforeach()

file(WRITE "${OUTPUT}.new" "// Made by cmake/embed_zone_grid.cmake from third-party/zone-grid; not to be edited.
// constexpr: every table is whole before any code runs, whatever the order of initialisation.
#include \"core/base/zone_grid_p.h\"

namespace qxgpx::zone_grid {

constexpr unsigned char kTable[] = {
${table}
};
constexpr std::size_t kTableSize = ${size};

constexpr std::string_view kNames[] = {
${name_lines}};
constexpr std::size_t kNameCount = ${name_count};

}  // namespace qxgpx::zone_grid
")
# Unchanged output keeps its time, so that the core is not compiled again for nothing.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
