# Run by CPack once the files of an archive are staged (CPACK_PRE_BUILD_SCRIPTS): every entry
# gets the time SOURCE_DATE_EPOCH names and a fixed mode, so that the archive is the same
# bytes at every build of a commit whatever the checkout's times and the umask.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  return()
endif()
set(time "@$ENV{SOURCE_DATE_EPOCH}")
execute_process(
  COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -type d -exec chmod 0755 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -type f ! -perm -u+x -exec chmod 0644 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -type f -perm -u+x -exec chmod 0755 {} +
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch -h -d "${time}" {} +
  COMMAND_ERROR_IS_FATAL ANY)
