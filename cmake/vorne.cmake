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

# Include roots. Sources name headers by their path from the project's root
# ("platform/data_access/query.h"), yet a target sees only its own folder's headers and the
# public headers of the targets it links. Both are folders of symbolic links in the build tree,
# laid out like the source tree, made anew at every configure:
#   include/<target>/<path>/   the headers a target publishes (vorne_public_headers), on the
#                              path of the target and of whoever links it;
#   private/<folder>/<path>/   every header of one source folder, on the path of the targets
#                              of that folder (vorne_own_headers) and of the white-box tests
#                              that name it (vorne_internal_headers).

# The link folder of a source folder's headers (made once per configure) into `out`.
function(vorne_folder_headers folder out)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${folder})
  string(REPLACE "/" "_" key "${rel}")
  set(root ${PROJECT_BINARY_DIR}/private/${key})
  get_property(done GLOBAL PROPERTY VORNE_FOLDER_HEADERS_${key})
  if(NOT done)
    set_property(GLOBAL PROPERTY VORNE_FOLDER_HEADERS_${key} TRUE)
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${rel})
    # A header added to the folder reconfigures the build, which links it.
    file(GLOB headers CONFIGURE_DEPENDS ${folder}/*.h)
    foreach(header ${headers})
      get_filename_component(name ${header} NAME)
      file(CREATE_LINK ${header} ${root}/${rel}/${name} SYMBOLIC)
    endforeach()
  endif()
  set(${out} ${root} PARENT_SCOPE)
endfunction()

# The target sees the headers of the folder it is defined in.
function(vorne_own_headers target)
  vorne_folder_headers(${CMAKE_CURRENT_SOURCE_DIR} root)
  target_include_directories(${target} PRIVATE ${root})
endfunction()

# White-box access: the target (a test, a benchmark, a fuzzer) sees every header of the named
# source folders, given from the project's root:
#   vorne_internal_headers(tests_data_access platform/data_access)
function(vorne_internal_headers target)
  foreach(folder ${ARGN})
    vorne_folder_headers(${PROJECT_SOURCE_DIR}/${folder} root)
    target_include_directories(${target} PRIVATE ${root})
  endforeach()
endfunction()

# The headers a target publishes (paths from its folder), for itself and its users; the rest
# of its folder stays its own:
#   vorne_public_headers(vorne_core exception.h format.h value.h)
function(vorne_public_headers target)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  foreach(header ${ARGN})
    get_filename_component(path ${header} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${path})
    get_filename_component(dir ${root}/${rel} DIRECTORY)
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${path} ${root}/${rel} SYMBOLIC)
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
    vorne_own_headers(${target})
  endif()
endfunction()

# A GoogleTest executable registered with CTest. GUI tests run on the offscreen platform.
#   vorne_add_test(NAME tests_core SOURCES a.cpp b.cpp LIBS vorne_core)
# It sees its own folder's headers and those of the folders named by INTERNALS (white-box):
#   vorne_add_test(NAME tests_db SOURCES a.cpp LIBS vorne_data_access INTERNALS platform/data_access)
function(vorne_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;INTERNALS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  vorne_own_headers(${T_NAME})
  vorne_internal_headers(${T_NAME} ${T_INTERNALS})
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
