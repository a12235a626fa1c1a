# Tests of the preview window and its numeric edit. Included by tests/forms/CMakeLists.txt.

vorne_add_test(NAME tests_forms_numedit
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_numedit.cpp
  LIBS vorne_forms_numedit vorne_test_support Qt6::Test)

if(TARGET vorne_forms_preview)
  vorne_add_test(NAME tests_forms_preview
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preview.cpp
    LIBS vorne_forms_preview vorne_test_support Qt6::Test)
endif()

if(TARGET vorne_forms_preview)
  vorne_add_test(NAME tests_forms_preview_extras
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_preview_extras.cpp
    LIBS vorne_forms_preview Qt6::Test)
endif()
