# The preview window and its numeric edit. Included by forms/CMakeLists.txt.
#
# Both are static libraries compiled with hidden visibility, so that the plug-in module
# that links them exports nothing of theirs.

add_library(vorne_forms_numedit STATIC
  ${CMAKE_CURRENT_LIST_DIR}/numedit.cpp ${CMAKE_CURRENT_LIST_DIR}/numedit.h)
target_link_libraries(vorne_forms_numedit PUBLIC vorne_core Qt6::Widgets)
vorne_public_headers(vorne_forms_numedit numedit.h)
set_target_properties(vorne_forms_numedit PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
vorne_warnings(vorne_forms_numedit)

if(TARGET vorne_widgets AND TARGET vorne_report_engine)
  add_library(vorne_forms_preview STATIC
    ${CMAKE_CURRENT_LIST_DIR}/f_preview.cpp ${CMAKE_CURRENT_LIST_DIR}/f_preview.h
    ${CMAKE_CURRENT_LIST_DIR}/f_preview_extras.cpp ${CMAKE_CURRENT_LIST_DIR}/f_preview_extras.h)
  target_link_libraries(vorne_forms_preview PUBLIC
    vorne_forms_numedit vorne_widgets vorne_report_engine vorne_report_export Qt6::Widgets)
  vorne_public_headers(vorne_forms_preview f_preview.h f_preview_extras.h)
  set_target_properties(vorne_forms_preview PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  vorne_warnings(vorne_forms_preview)
endif()
