# The console driver: a tiny program that the console test runs with its
# standard input fed from files.
add_executable(common_console_driver console_driver.cpp)
target_link_libraries(common_console_driver PRIVATE common)
if(TARGET common_console_test)
  target_compile_definitions(common_console_test PRIVATE
    CONSOLE_DRIVER="$<TARGET_FILE:common_console_driver>")
  add_dependencies(common_console_test common_console_driver)
endif()
