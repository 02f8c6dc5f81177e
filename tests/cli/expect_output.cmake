# Runs PROGRAM with ARGUMENT, under EMULATOR when one is given, and fails unless it exits with 0
# and its standard output is EXACTLY followed by a new line, or begins with BEGINNING. Its
# standard error must be empty; under an emulator it is only shown, since wine may write notes
# of its own there.
#   cmake [-DEMULATOR=…] -DPROGRAM=… -DARGUMENT=… (-DEXACTLY=… | -DBEGINNING=…) -P expect_output.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM} ${ARGUMENT}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(problems "")
if(NOT status STREQUAL "0")
  string(APPEND problems "ended with ${status}\n")
endif()
if(DEFINED EXACTLY AND NOT out STREQUAL "${EXACTLY}\n")
  string(APPEND problems "wrote other than \"${EXACTLY}\" and a new line\n")
endif()
if(DEFINED BEGINNING)
  string(FIND "${out}" "${BEGINNING}" at)
  if(NOT at EQUAL 0)
    string(APPEND problems "wrote no text beginning with \"${BEGINNING}\"\n")
  endif()
endif()
if(NOT err STREQUAL "" AND NOT DEFINED EMULATOR)
  string(APPEND problems "wrote to standard error\n")
endif()
if(NOT problems STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} ${ARGUMENT}:\n${problems}standard output:\n${out}\nstandard error:\n${err}")
endif()
