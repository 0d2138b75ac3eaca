# Tests of the component, heat, grid and PHREEQC cell input of name.rho.
suite_add_gtest(brisol_component_input_test
  SOURCES
    component_data_reader_test.cpp
    component_field_blocks_test.cpp
    heat_grid_blocks_test.cpp
    phreeqc_cell_data_test.cpp
  DEPS brisol_input brisol_control common
  LABEL unit)
