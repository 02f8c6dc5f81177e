# Run by CPack once it has made a zip (CPACK_POST_BUILD_SCRIPTS): makes it again from the
# staged files in the order of their names, each with the time SOURCE_DATE_EPOCH names and a
# fixed mode, so that a commit gives the same bytes whatever the checkout's times, the umask
# and the order in which the file system lists a folder (CPack's own order). The entries keep
# the builder's user and group ids, which no option sets.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
set(staged "${CPACK_TEMPORARY_DIRECTORY}")
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}" "${staged}/*")
list(SORT files)
set(list_file "${CPACK_TOPLEVEL_DIRECTORY}/files-in-order.txt")
list(JOIN files "\n" lines)
file(WRITE "${list_file}" "${lines}\n")

foreach(command
    "find;${staged};-type;f;!;-perm;-u+x;-exec;chmod;0644;{};+"
    "find;${staged};-type;f;-perm;-u+x;-exec;chmod;0755;{};+"
    # The access time too, which the zip's time field holds beside the modification time:
    # set last, since CPack's reading of the files moved it on.
    "find;${staged};-exec;touch;-h;-d;@$ENV{SOURCE_DATE_EPOCH};{};+")
  execute_process(COMMAND ${command} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(REMOVE "${package}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E tar cf "${package}" --format=zip "--files-from=${list_file}"
    WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
