# The QML module KorviChat: screens, widgets, the shell and the GUI platform parts.
# QML files are at qrc:/KorviChat/<file name>; assets at qrc:/KorviChat/assets/<path>.
file(GLOB_RECURSE KORVI_QML_FILES CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
  Main.qml app/*.qml views/*.qml widgets/*.qml)
file(GLOB_RECURSE KORVI_ASSETS CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
  assets/*.png assets/*.jpg assets/*.svg assets/*.ico)
# Every QML file sits flat at the module's root in the resources, beside its qmldir: files in
# sub-folders that import their own module make the type loader trip over itself in Qt 6.4.
foreach(qml ${KORVI_QML_FILES})
  get_filename_component(qml_name "${qml}" NAME)
  set_source_files_properties(${qml} PROPERTIES QT_RESOURCE_ALIAS ${qml_name})
endforeach()
set(KORVI_QML_SINGLETONS app/Theme.qml app/NavigatorKey.qml widgets/app/AppToast.qml
  widgets/app/AppDialogs.qml)
set_source_files_properties(${KORVI_QML_SINGLETONS} PROPERTIES QT_QML_SINGLETON_TYPE TRUE)

qt_add_library(korvichat_ui STATIC)
qt_add_qml_module(korvichat_ui
  URI KorviChat
  VERSION 1.0
  QML_FILES ${KORVI_QML_FILES}
  RESOURCES ${KORVI_ASSETS}
  SOURCES
    app/app_context.h app/app_context.cpp
    app/client_app.h app/client_app.cpp
    app/icon_image_provider.h app/icon_image_provider.cpp
    app/asset_image_provider.h app/asset_image_provider.cpp
    platform/desktop_window.h platform/desktop_window.cpp
    platform/desktop_notifier.h platform/desktop_notifier.cpp
    platform/notification_tray.h platform/notification_tray.cpp
    platform/clipboard_files.h platform/clipboard_files.cpp
    platform/taskbar_badge.h platform/taskbar_badge.cpp
    platform/credential_store_watcher.h platform/credential_store_watcher.cpp
    platform/share_sheet.h platform/share_sheet.cpp
    app/qml_records.h app/qml_records.cpp app/qml_view_models.h
    app/message_info.h app/message_info.cpp
    app/message_tools.h app/message_tools.cpp
    app/network_image_cache.h app/network_image_cache.cpp
    app/ui_text.h app/ui_text.cpp
    app/view_model_ref.h app/view_model_ref.cpp
    app/emoji_catalog.h app/emoji_catalog.cpp
    app/attachment_actions.h app/attachment_actions.cpp
    app/attachment_file.h app/attachment_file.cpp
    app/places.h app/places.cpp app/position_reader.h
    app/voice_recorder.h app/voice_recorder.cpp app/voice_capture.h
    app/lazy_library.h app/lazy_library.cpp
    app/spell_checker.h app/spell_checker.cpp
    app/spell_highlighter.h app/spell_highlighter.cpp
    app/photo_library.h app/photo_library.cpp
    app/pdf_pages.h app/pdf_pages.cpp app/pdf_reader.h
)
# Uncompressed, so that the fonts are used in place (see ClientApp::loadFonts).
qt_add_resources(korvichat_ui "korvi_fonts" PREFIX "/fonts" BASE "${KORVI_FONT_DIR}" BIG_RESOURCES
  OPTIONS -no-compress FILES ${KORVI_FONT_FILES})
target_compile_options(korvichat_ui PRIVATE ${KORVI_WARNINGS})
# No designer forms; uic would take ui_text.h for one of its outputs.
set_target_properties(korvichat_ui PROPERTIES AUTOUIC OFF)
target_include_directories(korvichat_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}
  PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/app ${CMAKE_CURRENT_SOURCE_DIR}/platform)
target_link_libraries(korvichat_ui PUBLIC chatcore Qt6::DBus Qt6::Gui Qt6::Widgets Qt6::Qml Qt6::Quick Qt6::QuickControls2
  Qt6::Svg Qt6::Concurrent QCoro6::Qml)
# Parts the first screen does not need, each in a library of its own beside the program, read on
# first use (app/lazy_library.h): the libraries they bring stay out of the start.
set(KORVI_LAZY_LIBRARY_DIR ${CMAKE_BINARY_DIR}/src)
function(korvi_add_lazy_library name source)
  add_library(${name} MODULE ${source} ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX "lib"
    LIBRARY_OUTPUT_DIRECTORY ${KORVI_LAZY_LIBRARY_DIR} CXX_VISIBILITY_PRESET hidden)
  target_compile_options(${name} PRIVATE ${KORVI_WARNINGS})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_dependencies(korvichat_ui ${name})
endfunction()
korvi_add_lazy_library(korvichat_voice app/media_voice_capture.cpp app/voice_capture.h)
target_link_libraries(korvichat_voice PRIVATE Qt6::Multimedia QCoro6::Core)
korvi_add_lazy_library(korvichat_pdf app/qt_pdf_reader.cpp app/pdf_reader.h)
target_link_libraries(korvichat_pdf PRIVATE Qt6::Pdf)
korvi_add_lazy_library(korvichat_places app/geo_position_reader.cpp app/position_reader.h)
target_link_libraries(korvichat_places PRIVATE Qt6::Positioning QCoro6::Core)
target_compile_definitions(korvichat_ui PRIVATE KORVI_LAZY_LIBRARY_DIR="${KORVI_LAZY_LIBRARY_DIR}"
  KORVI_BUILD_TREE="${CMAKE_BINARY_DIR}")
# The composers' spell check (the system's Hunspell and its dictionaries).
find_package(PkgConfig REQUIRED)
pkg_check_modules(HUNSPELL REQUIRED IMPORTED_TARGET hunspell)
target_link_libraries(korvichat_ui PRIVATE PkgConfig::HUNSPELL)
