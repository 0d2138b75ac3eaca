# The start of a job script: stops when one of the variables named in
# REQUIRED is not set, then makes WORK_DIR afresh as a copy of INPUT_DIR with
# EXTRA_FILES (when set) beside the input.
foreach(var ${REQUIRED})
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${CMAKE_SCRIPT_MODE_FILE}: ${var} is not set")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${INPUT_DIR}/ DESTINATION ${WORK_DIR})
if(DEFINED EXTRA_FILES)
  file(COPY ${EXTRA_FILES} DESTINATION ${WORK_DIR})
endif()
