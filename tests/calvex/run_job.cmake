# Runs one Calvex job case: copies INPUT_DIR to WORK_DIR, runs PROGRAM there
# (with EXTRA_FILES copied beside) with answers.txt as standard input, then
# compares with EXPECTED_DIR:
#   status       the exit status
#   console.txt  the console transcript, exactly
#   console_lines.txt  lines the console transcript must hold, whole and in
#                this order (other lines may lie between them)
#   console_absent.txt  lines the console transcript must not hold (whole)
#   any other    the file of that name in the work folder, byte by byte
#   tolerant/*   the file of that name, by the comparator COMPARE (text tokens
#                exactly, numbers within the suite's tolerance)
cmake_minimum_required(VERSION 3.25)
set(REQUIRED PROGRAM INPUT_DIR EXPECTED_DIR WORK_DIR)
include(${CMAKE_CURRENT_LIST_DIR}/job_work_folder.cmake)
set(answers ${WORK_DIR}/answers.txt)
if(NOT EXISTS ${answers})
  file(WRITE ${answers} "")
endif()
execute_process(COMMAND ${PROGRAM}
  WORKING_DIRECTORY ${WORK_DIR}
  INPUT_FILE ${answers}
  OUTPUT_FILE ${WORK_DIR}/console.txt
  ERROR_FILE ${WORK_DIR}/stderr.txt
  RESULT_VARIABLE status)

set(failures "")
file(READ ${EXPECTED_DIR}/status expected_status)
string(STRIP "${expected_status}" expected_status)
if(NOT status STREQUAL expected_status)
  string(APPEND failures "exit status ${status}, expected ${expected_status}\n")
endif()
file(GLOB expected_files RELATIVE ${EXPECTED_DIR} ${EXPECTED_DIR}/*)
foreach(name ${expected_files})
  if(name STREQUAL "status" OR name STREQUAL "tolerant" OR name STREQUAL "console_lines.txt" OR
     name STREQUAL "console_absent.txt")
    continue()
  endif()
  if(NOT EXISTS ${WORK_DIR}/${name})
    string(APPEND failures "${name} was not written\n")
    continue()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${EXPECTED_DIR}/${name} ${WORK_DIR}/${name}
    RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failures "${name} differs from ${EXPECTED_DIR}/${name}\n")
  endif()
endforeach()
if(EXISTS ${EXPECTED_DIR}/console_lines.txt)
  file(READ ${WORK_DIR}/console.txt rest)
  string(PREPEND rest "\n")
  file(STRINGS ${EXPECTED_DIR}/console_lines.txt wanted ENCODING UTF-8)
  foreach(line ${wanted})
    string(FIND "${rest}" "\n${line}\n" at)
    if(at EQUAL -1)
      string(APPEND failures "console lacks, in its place, the line \"${line}\"\n")
      break()
    endif()
    string(LENGTH "\n${line}" skip)
    math(EXPR at "${at} + ${skip}")
    string(SUBSTRING "${rest}" ${at} -1 rest)
  endforeach()
endif()
if(EXISTS ${EXPECTED_DIR}/console_absent.txt)
  file(READ ${WORK_DIR}/console.txt whole)
  string(PREPEND whole "\n")
  file(STRINGS ${EXPECTED_DIR}/console_absent.txt unwanted ENCODING UTF-8)
  foreach(line ${unwanted})
    string(FIND "${whole}" "\n${line}\n" at)
    if(NOT at EQUAL -1)
      string(APPEND failures "console holds the line \"${line}\"\n")
    endif()
  endforeach()
endif()
file(GLOB tolerant_files RELATIVE ${EXPECTED_DIR}/tolerant ${EXPECTED_DIR}/tolerant/*)
foreach(name ${tolerant_files})
  if(NOT EXISTS ${WORK_DIR}/${name})
    string(APPEND failures "${name} was not written\n")
    continue()
  endif()
  execute_process(COMMAND ${COMPARE} ${EXPECTED_DIR}/tolerant/${name} ${WORK_DIR}/${name}
    RESULT_VARIABLE differs ERROR_VARIABLE difference)
  if(differs)
    string(APPEND failures "${difference}")
  endif()
endforeach()
if(failures)
  file(READ ${WORK_DIR}/console.txt console)
  message(FATAL_ERROR "${failures}--- console of the run (${WORK_DIR}):\n${console}")
endif()
