# Run by CPack once it has made the .deb (CPACK_POST_BUILD_SCRIPTS): CPack counts each folder
# in Installed-Size at the size its file system gives a folder (4 KiB on ext4, a few bytes on
# tmpfs), so the same commit gave another package in another place. The package is unpacked
# and built again by dpkg-deb with Debian's count, each file's size in KiB rounded up and 1 KiB
# for every folder and link, and with every time SOURCE_DATE_EPOCH's where it is set.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/deb-rebuilt")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(
    COMMAND sh -c "find . -path ./DEBIAN -prune -o ! -path . -printf '%y %s\\n' |
      awk '{ kib += ($1 == \"f\") ? int(($2 + 1023) / 1024) : 1 } END { print kib + 0 }'"
    WORKING_DIRECTORY "${tree}"
    OUTPUT_VARIABLE kib OUTPUT_STRIP_TRAILING_WHITESPACE
    COMMAND_ERROR_IS_FATAL ANY)
  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND find "${tree}" -exec touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" {} +
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE "${package}")
  execute_process(
    COMMAND dpkg-deb --root-owner-group -Zgzip -z9 --build "${tree}" "${package}"
    OUTPUT_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
