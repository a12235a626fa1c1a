# Project-wide helpers.

# Warnings are errors for our own code only.
function(vorne_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror
    -Wno-error=deprecated-declarations)
endfunction()

function(vorne_add_folder dir)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${dir})
  endif()
endfunction()

# A GoogleTest executable registered with CTest. GUI tests run on the offscreen platform.
#   vorne_add_test(NAME tests_core SOURCES a.cpp b.cpp LIBS vorne_core)
function(vorne_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  vorne_warnings(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 600)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;VORNE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}")
endfunction()

# A shared library exports its interface only: hidden visibility keeps out what no *_EXPORT
# macro marks, and the version script the std:: templates instantiated inside it (libstdc++
# declares namespace std with default visibility).
function(vorne_export_interface target)
  set(map ${PROJECT_SOURCE_DIR}/cmake/interface.map)
  target_link_options(${target} PRIVATE "LINKER:--version-script=${map}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${map})
endfunction()

# The header of a shared library's export macro, generated into the build tree under the same
# path a source header would have (one pattern for every library):
#   vorne_export_header(vorne_core VORNE_CORE_EXPORT platform/core/core_export.h)
# defines VORNE_CORE_BUILD while the library builds and puts the header on its users' path.
function(vorne_export_header target macro header)
  set(VORNE_EXPORT_TARGET ${target})
  set(VORNE_EXPORT_MACRO ${macro})
  string(REGEX REPLACE "_EXPORT$" "_BUILD" VORNE_EXPORT_BUILD ${macro})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/export.h.in ${PROJECT_BINARY_DIR}/generated/${header} @ONLY)
  target_include_directories(${target} PUBLIC ${PROJECT_BINARY_DIR}/generated)
  target_compile_definitions(${target} PRIVATE ${VORNE_EXPORT_BUILD})
endfunction()

# Tests that run a script on Debian's python3-* packages name that interpreter
# (VORNE_PYTHON3), not whichever python3 comes first on PATH.
function(vorne_debian_python target)
  if(EXISTS /usr/bin/python3)
    target_compile_definitions(${target} PRIVATE VORNE_PYTHON3="/usr/bin/python3")
  else()
    target_compile_definitions(${target} PRIVATE VORNE_PYTHON3="python3")
  endif()
endfunction()
