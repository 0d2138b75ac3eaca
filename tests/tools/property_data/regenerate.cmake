# Regenerates the property data banks into WORK_DIR and compares them byte
# for byte with the committed files in DATA_DIR.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${GENERATOR} --calvex ${WORK_DIR}/Calvex.stf
                                     --species ${WORK_DIR}/ChemischeSpezies.dat
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_property_data failed with status ${status}")
endif()
foreach(name Calvex.stf ChemischeSpezies.dat)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${name} ${DATA_DIR}/${name}
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${DATA_DIR}/${name} differs from the regenerated ${WORK_DIR}/${name}")
  endif()
endforeach()
