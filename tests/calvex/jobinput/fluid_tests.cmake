# Unit tests of the fluid property library, the property data readers, the
# pipe friction factor and the readers of the additional input file.
set(calvex_fluid_tests
  fluid_properties_test
  refrigerant_properties_test
  property_data_file_test
  pipe_friction_test
  input_field_readers_test
  additional_input_test
  load_profile_test)
foreach(t ${calvex_fluid_tests})
  suite_add_gtest(calvex_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${t}.cpp DEPS calvex_jobinput)
endforeach()
