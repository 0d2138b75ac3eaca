# The brisol executable: a thin main linked with every subsystem library that exists.
add_executable(brisol ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_include_directories(brisol PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(brisol PRIVATE suite_options)
foreach(lib brisol_output brisol_transport brisol_flowsolution brisol_flowpackages
            brisol_properties brisol_input brisol_control)
  if(TARGET ${lib})
    target_link_libraries(brisol PRIVATE ${lib})
  endif()
endforeach()
target_link_libraries(brisol PRIVATE common)
