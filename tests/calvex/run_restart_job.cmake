# Runs a Calvex job twice in one work folder to check the temperature restart
# file: the first run (answers_save.txt, letter s) writes <RESTART_FILE> at its
# period ends; the second (answers_load.txt, letter l) reads it.
#   MODE load        the second run loads the file (notice in the error file
#                    and on the console, a wait), continues from the saved
#                    field and saves again; both files have the grid's size.
#   MODE other_grid  the second run has another grid: the read error with the
#                    file name and exit status 1; the file stays as written.
# The continuation is judged on the head temperature (column 6 of the daily
# table TAG_FILE): the loaded run starts where the first run ended, not where
# the first run started.
cmake_minimum_required(VERSION 3.25)
set(REQUIRED PROGRAM INPUT_DIR WORK_DIR MODE RESTART_FILE ERROR_FILE TAG_FILE FILE_SIZE)
include(${CMAKE_CURRENT_LIST_DIR}/job_work_folder.cmake)

set(failures "")
function(run_job answers console expected_status)
  execute_process(COMMAND ${PROGRAM}
    WORKING_DIRECTORY ${WORK_DIR}
    INPUT_FILE ${WORK_DIR}/${answers}
    OUTPUT_FILE ${WORK_DIR}/${console}
    ERROR_FILE ${WORK_DIR}/stderr_${console}
    RESULT_VARIABLE status)
  if(NOT status STREQUAL expected_status)
    set(failures "${failures}${answers}: exit status ${status}, expected ${expected_status}\n"
        PARENT_SCOPE)
  endif()
endfunction()

function(check_size label)
  if(NOT EXISTS ${WORK_DIR}/${RESTART_FILE})
    set(failures "${failures}${label}: ${RESTART_FILE} was not written\n" PARENT_SCOPE)
    return()
  endif()
  file(SIZE ${WORK_DIR}/${RESTART_FILE} size)
  if(NOT size EQUAL FILE_SIZE)
    set(failures "${failures}${label}: ${RESTART_FILE} has ${size} bytes, expected ${FILE_SIZE}\n"
        PARENT_SCOPE)
  endif()
endfunction()

function(require_text file text label)
  file(READ ${WORK_DIR}/${file} content)
  string(FIND "${content}" "${text}" at)
  if(at EQUAL -1)
    set(failures "${failures}${label}: ${file} lacks \"${text}\"\n" PARENT_SCOPE)
  endif()
endfunction()

# The head temperatures of the daily table, one per row.
function(head_temperatures table out)
  file(STRINGS ${WORK_DIR}/${table} rows REGEX "^ [0-9]")
  set(values "")
  foreach(row ${rows})
    string(REGEX REPLACE "^ +" "" row "${row}")
    string(REGEX REPLACE " +" ";" fields "${row}")
    list(GET fields 5 t)
    list(APPEND values ${t})
  endforeach()
  set(${out} ${values} PARENT_SCOPE)
endfunction()

# A value of the E9.2 format in millikelvin (an integer: cmake has no floats).
function(millikelvin value out)
  string(REGEX MATCH "^(-?)([0-9])\\.([0-9][0-9])E([-+])0?([0-9]+)$" m "${value}")
  if(NOT m)
    set(${out} "" PARENT_SCOPE)
    return()
  endif()
  set(v "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}")
  math(EXPR shift "${CMAKE_MATCH_4}${CMAKE_MATCH_5} + 1")
  while(shift GREATER 0)
    math(EXPR v "${v} * 10")
    math(EXPR shift "${shift} - 1")
  endwhile()
  while(shift LESS 0)
    math(EXPR v "${v} / 10")
    math(EXPR shift "${shift} + 1")
  endwhile()
  set(${out} ${v} PARENT_SCOPE)
endfunction()

function(distance a b out)
  math(EXPR d "${a} - (${b})")
  if(d LESS 0)
    math(EXPR d "-(${d})")
  endif()
  set(${out} ${d} PARENT_SCOPE)
endfunction()

run_job(answers_save.txt console_save.txt 0)
check_size("first run")
file(COPY_FILE ${WORK_DIR}/${RESTART_FILE} ${WORK_DIR}/saved.sav)
file(RENAME ${WORK_DIR}/${TAG_FILE} ${WORK_DIR}/first_${TAG_FILE})

set(name_line "${RESTART_FILE}")
string(LENGTH "${name_line}" n)
math(EXPR pad "80 - ${n}")
string(REPEAT " " ${pad} blanks)
if(MODE STREQUAL "load")
  run_job(answers_load.txt console_load.txt 0)
  check_size("second run")
  set(notice " ATTENTION: Initiale Temperatur gelesen für Stress Periode    3 von Datei \n"
             " ${name_line}${blanks}!\n"
             " ACHTUNG: nach dem Einlesen wird die Datei überschrieben !\n"
             " Weiter mit ENTER !\n")
  string(JOIN "" notice ${notice})
  require_text(console_load.txt "${notice}" "load notice")
  # The error file is written in Latin-1: the notice without its umlauts.
  require_text(${ERROR_FILE} " ATTENTION: Initiale Temperatur gelesen f" "load notice")
  require_text(${ERROR_FILE} "r Stress Periode    3 von Datei \n ${name_line}${blanks}!\n"
               "load notice")
  require_text(console_load.txt " Program finished." "end of the loaded run")
  head_temperatures(first_${TAG_FILE} first)
  head_temperatures(${TAG_FILE} second)
  list(LENGTH first rows)
  if(rows LESS 2)
    string(APPEND failures "the first run wrote ${rows} rows to ${TAG_FILE}\n")
  else()
    list(GET first 0 a)
    list(GET first -1 b)
    list(GET second 0 c)
    millikelvin(${a} first_start)
    millikelvin(${b} first_end)
    millikelvin(${c} second_start)
    if(first_start STREQUAL "" OR first_end STREQUAL "" OR second_start STREQUAL "")
      string(APPEND failures "head temperatures ${a}, ${b}, ${c}: not in E9.2\n")
    else()
      # The loaded run starts within 10 mK of the end of the first run and
      # more than 100 mK away from its start.
      distance(${second_start} ${first_end} to_end)
      distance(${second_start} ${first_start} to_start)
      if(to_end GREATER 10)
        string(APPEND failures "the loaded run starts at ${c} K, the first run ended at ${b} K\n")
      endif()
      if(NOT to_start GREATER 100)
        string(APPEND failures "the loaded run starts at ${c} K like the first run (${a} K): "
                               "the field was not loaded\n")
      endif()
    endif()
  endif()
elseif(MODE STREQUAL "other_grid")
  run_job(answers_load.txt console_load.txt 1)
  require_text(console_load.txt "    ERROR beim Lesen der Datei: \n${name_line}${blanks}\n"
               "read error")
  require_text(${ERROR_FILE} "    ERROR beim Lesen der Datei: \n${name_line}${blanks}\n"
               "read error")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/saved.sav
                  ${WORK_DIR}/${RESTART_FILE} RESULT_VARIABLE differs)
  if(differs)
    string(APPEND failures "the failed load changed ${RESTART_FILE}\n")
  endif()
else()
  message(FATAL_ERROR "run_restart_job.cmake: unknown MODE ${MODE}")
endif()

if(failures)
  message(FATAL_ERROR "${failures}--- work folder ${WORK_DIR}")
endif()
