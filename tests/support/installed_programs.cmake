# Installs the build BUILD_DIR with `cmake --install` into a fresh prefix
# outside the build and source trees and runs each installed program there on
# a small job, in a job folder that holds no data files: Calvex and Brisol
# must take the data installed with them and finish their jobs; without the
# installed data file each must name the missing file instead.
cmake_minimum_required(VERSION 3.25)
set(base "$ENV{TMPDIR}")
if(NOT base)
  set(base /tmp)
endif()
string(RANDOM LENGTH 10 tag)
set(root "${base}/suite-install-${tag}")
set(prefix "${root}/prefix")
file(REMOVE_RECURSE "${root}")
set(failures "")

execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "cmake --install: status ${status}\n${out}${err}")
endif()
foreach(file bin/brisol bin/calvex bin/bhe-analytic)
  if(NOT EXISTS "${prefix}/${file}")
    string(APPEND failures "not installed: ${file}\n")
  endif()
endforeach()
foreach(pair "share/brisol/ChemischeSpezies.dat;ChemischeSpezies.dat"
             "share/calvex/Calvex.stf;Calvex.stf")
  list(GET pair 0 installed)
  list(GET pair 1 shipped)
  if(NOT EXISTS "${prefix}/${installed}")
    string(APPEND failures "not installed: ${installed}\n")
  else()
    file(SHA256 "${prefix}/${installed}" installed_hash)
    file(SHA256 "${SOURCE_DIR}/data/${shipped}" shipped_hash)
    if(NOT installed_hash STREQUAL shipped_hash)
      string(APPEND failures "${installed} differs from data/${shipped}\n")
    endif()
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()

# run(NAME PROGRAM EXAMPLE): the installed PROGRAM in a fresh copy of the
# example job, its answers on standard input; sets run_status and run_output
# (standard output and standard error) in the caller.
function(run name program example)
  set(job "${root}/jobs/${name}")
  file(REMOVE_RECURSE "${job}")
  file(MAKE_DIRECTORY "${job}")
  file(COPY "${SOURCE_DIR}/examples/${example}/" DESTINATION "${job}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=BRISOL_DATA --unset=PHREEQC "${prefix}/bin/${program}"
    WORKING_DIRECTORY "${job}"
    INPUT_FILE "${job}/answers.txt"
    OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
  set(run_status "${status}" PARENT_SCOPE)
  set(run_output "${out}${err}" PARENT_SCOPE)
endfunction()

# expect(WHAT STATUS PATTERN [NOT_PATTERN]): the last run's exit status, a
# line its output must hold and one it must not.
function(expect what status pattern)
  set(found "")
  if(NOT run_status STREQUAL "${status}")
    string(APPEND found "${what}: exit status ${run_status}, expected ${status}\n")
  endif()
  if(NOT run_output MATCHES "${pattern}")
    string(APPEND found "${what}: no line matching \"${pattern}\" in its output\n")
  endif()
  if(ARGC GREATER 3 AND run_output MATCHES "${ARGV3}")
    string(APPEND found "${what}: its output holds \"${ARGV3}\"\n")
  endif()
  if(found)
    string(LENGTH "${run_output}" length)
    math(EXPR from "${length} - 1500")
    if(from LESS 0)
      set(from 0)
    endif()
    string(SUBSTRING "${run_output}" ${from} -1 tail)
    string(APPEND failures "${found}--- end of its output:\n${tail}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

set(stf_missing "FEHLER: Stoffdatendatei \"Calvex.stf\" weder im Job-Verzeichnis")
set(species_missing "Data File \"ChemischeSpezies.dat\" not existing")
set(finished "Program finished\\.")

run(calvex calvex calvex/u_rohr_wasser)
expect("calvex with its installed Calvex.stf" 0 "${finished}" "${stf_missing}")
if(NOT EXISTS "${root}/jobs/calvex/u_rohr_h2o_alle.res")
  string(APPEND failures "calvex: no result table u_rohr_h2o_alle.res\n")
endif()
run(brisol brisol brisol/tracer_column)
expect("brisol with its installed species data" 0 "${finished}" "${species_missing}")
run(bhe-analytic bhe-analytic bhe-analytic/line_source)
expect("bhe-analytic" 0 "${finished}")

# Without the installed data files each program names the one it misses.
file(REMOVE "${prefix}/share/calvex/Calvex.stf" "${prefix}/share/brisol/ChemischeSpezies.dat")
run(calvex_without_data calvex calvex/u_rohr_wasser)
expect("calvex without Calvex.stf" 1 "${stf_missing}")
run(brisol_without_data brisol brisol/tracer_column)
string(REGEX MATCH "[^\n]*STOP and copy it in[^\n]*" copy_line "${run_output}")
if(NOT run_output MATCHES "${species_missing}" OR
   NOT copy_line MATCHES "${prefix}/share/brisol")
  string(APPEND failures "brisol without ChemischeSpezies.dat: no message naming "
                         "${prefix}/share/brisol:\n${copy_line}\n")
endif()

if(failures)
  message(FATAL_ERROR "installed programs (left in ${root}):\n${failures}")
endif()
file(REMOVE_RECURSE "${root}")
