# Runs PROGRAM with one argument in a fresh WORK_DIR that holds only the name
# file Calvex.nam: the program must answer with its one-line usage on
# standard error, write nothing else, exit with status 2 and leave the
# folder as it was.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(WRITE ${WORK_DIR}/Calvex.nam "job\n")
execute_process(COMMAND ${PROGRAM} ${ARGUMENT}
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE ${WORK_DIR}/Calvex.nam
  OUTPUT_VARIABLE out
  ERROR_VARIABLE err
  RESULT_VARIABLE status)
set(failures "")
if(NOT status STREQUAL "2")
  string(APPEND failures "exit status ${status}, expected 2\n")
endif()
if(NOT err STREQUAL "usage: ${NAME} (run in the job folder, answers on standard input)\n")
  string(APPEND failures "standard error: [${err}]\n")
endif()
if(NOT out STREQUAL "")
  string(APPEND failures "standard output: [${out}]\n")
endif()
file(GLOB files RELATIVE ${WORK_DIR} ${WORK_DIR}/*)
if(NOT files STREQUAL "Calvex.nam")
  string(APPEND failures "the folder holds: ${files}\n")
endif()
if(failures)
  message(FATAL_ERROR "${NAME} ${ARGUMENT}:\n${failures}")
endif()
