# The child program the outside-program test starts, and its path for the test.
add_executable(echo_args ${CMAKE_CURRENT_SOURCE_DIR}/echo_args.cpp)
target_link_libraries(echo_args PRIVATE suite_options)
if(TARGET common_outside_program_test)
  add_dependencies(common_outside_program_test echo_args)
  target_compile_definitions(common_outside_program_test PRIVATE
    ECHO_ARGS_PATH="$<TARGET_FILE:echo_args>")
endif()
