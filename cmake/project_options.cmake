# Compiler settings shared by every target of the suite.
#
# The programs' own text is single-byte code page 1252: sources stay UTF-8 and
# the compiler stores string literals as CP1252 bytes, so fixed columns stay
# fixed and files line up between the programs.

# ccache, when it is installed and no other compiler launcher is chosen: a
# rebuild of unchanged sources takes them from the cache. Sources compiled
# with the precompiled test headers are cached only with ccache's pch_defines
# and time_macros sloppiness, which the launcher sets.
if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(SUITE_CCACHE ccache)
  if(SUITE_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${SUITE_CCACHE})
  endif()
endif()
list(LENGTH CMAKE_CXX_COMPILER_LAUNCHER suite_launcher_words)
if(suite_launcher_words EQUAL 1 AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "(^|/)ccache$")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

# -Wno-psabi: the vector helpers of common/simd.h take and return 32-byte
# vectors in code compiled for the baseline as well; they are always inlined,
# so no call passes one across a function boundary, which is all that the
# ABI note is about.
add_library(suite_options INTERFACE)
target_compile_options(suite_options INTERFACE
  -Wall -Wextra -Wno-psabi
  -fexec-charset=CP1252
  $<$<CONFIG:Debug>:-D_GLIBCXX_ASSERTIONS>)
target_compile_definitions(suite_options INTERFACE
  SUITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# Warnings as errors: off for a developer's own build, so that a stray warning
# does not stop it; scripts/test.sh (and so CI) switches it on. The choice is
# kept in the build tree's cache: -DSUITE_WARNINGS_AS_ERRORS=OFF turns it off.
option(SUITE_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
if(SUITE_WARNINGS_AS_ERRORS)
  target_compile_options(suite_options INTERFACE -Werror)
endif()

# Where the data files shipped with the programs live in the source tree.
set(SUITE_DATA_DIR ${PROJECT_SOURCE_DIR}/data)

# suite_add_library(NAME SOURCES ... [DEPS ...])
# One static library per subsystem folder.
function(suite_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC suite_options ${ARG_DEPS})
endfunction()

# Compiler options of the test sources only (the tested libraries and the
# programs keep the build's own): the tests are compiled without optimization,
# which takes about half the time of -O2 (or of -O1 with the sanitizers); the
# sanitizer build checks the test code just the same.
set(SUITE_TEST_COMPILE_OPTIONS -O0 CACHE STRING "Compiler options of the test sources")

# suite_add_gtest(NAME SOURCES ... [DEPS ...] [LABEL unit|jobs|slow] [ENVIRONMENT VAR=value ...])
# A GoogleTest executable (one per tested folder and label) whose tests are
# registered with CTest one by one, each under its own name. Its sources take
# the precompiled test headers of suite_test_headers (tests/CMakeLists.txt).
function(suite_add_gtest name)
  cmake_parse_arguments(ARG "" "LABEL" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE suite_options ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TEST_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  target_precompile_headers(${name} REUSE_FROM suite_test_headers)
  # Optimized with a precompiled header, g++ 12 reports the std::string copies
  # it inlines into test code as out of bounds (false positives that the same
  # source compiled without it does not draw); the sanitizer runs check the
  # bounds of the test code instead.
  target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
                         ${SUITE_TEST_COMPILE_OPTIONS})
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS ${ARG_LABEL} ENVIRONMENT "${ARG_ENVIRONMENT}"
    DISCOVERY_MODE PRE_TEST)
endfunction()

# suite_static_release_link(TARGET)
# Links a program statically in a release build when a static link of the
# C++ runtime works here and no sanitizer is on (SUITE_STATIC_RELEASE=OFF
# keeps the shared runtimes).
option(SUITE_STATIC_RELEASE "Link the release programs statically where possible" ON)
function(suite_static_release_link target)
  if(NOT SUITE_STATIC_RELEASE OR NOT CMAKE_BUILD_TYPE STREQUAL "Release"
     OR "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}" MATCHES "-fsanitize")
    return()
  endif()
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -static)
  check_cxx_source_compiles("#include <cmath>
#include <string>
int main(int argc, char**) { return int(std::exp(double(argc))) + int(std::string(3, 'a').size()); }"
    SUITE_STATIC_LINK_WORKS)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(SUITE_STATIC_LINK_WORKS)
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()

find_package(GTest REQUIRED)
include(GoogleTest)
