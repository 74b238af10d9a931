# The fuzz targets, one per reader: each kv_fuzz line names the target and its sources (relative to
# this folder), the lines after it what it links. Read by fuzz/CMakeLists.txt, which builds them with
# libFuzzer, and by the test build, which builds each as a replay program of its seeds and kept inputs.
kv_fuzz(archive_fuzz archive_fuzz.cpp ../tests/foundation/archive_classes_helpers.cpp)
kv_fuzz(typedvalue_fuzz typedvalue_fuzz.cpp)
kv_fuzz(qxb_fuzz qxb_fuzz.cpp)
target_link_libraries(qxb_fuzz PRIVATE QXCore QXSg VorthexExt)
kv_fuzz(image_fuzz image_fuzz.cpp)
kv_link_layers(image_fuzz kv_image)
kv_fuzz(shader_description_fuzz shader_description_fuzz.cpp)
target_link_libraries(shader_description_fuzz PRIVATE QXCore QXSg)
kv_fuzz(model_record_fuzz model_record_fuzz.cpp ../tests/support/record_helpers.cpp)
kv_link_layers(model_record_fuzz kv_model kv_model_drawstubs)
kv_fuzz(package_fuzz package_fuzz.cpp)
kv_link_layers(package_fuzz kv_model kv_model_drawstubs)
kv_fuzz(style_package_fuzz style_package_fuzz.cpp)
kv_link_layers(style_package_fuzz kv_model kv_model_drawstubs)
kv_fuzz(material_description_fuzz material_description_fuzz.cpp)
kv_link_layers(material_description_fuzz kv_model kv_model_drawstubs)
kv_fuzz(npredge_fuzz npredge_fuzz.cpp)
kv_link_layers(npredge_fuzz kv_model kv_model_drawstubs)
kv_fuzz(datafile_fuzz datafile_fuzz.cpp ../view/document/datfile.cpp)
kv_fuzz(typedtext_fuzz typedtext_fuzz.cpp ../tools/typedtext.cpp ../tools/scaleformatter.cpp)
# Typed lengths: the position-camera tool's eye height offset
kv_fuzz(typedlength_fuzz typedlength_fuzz.cpp)
# Whole runs draw through a recording view.
kv_fuzz(hide_fuzz hide_fuzz.cpp ../tests/support/recordingview_helpers.cpp)
kv_link_layers(hide_fuzz kv_hlr)
target_link_libraries(hide_fuzz PRIVATE kv_platform_gl)
kv_fuzz(model_file_fuzz model_file_fuzz.cpp)
kv_link_layers(model_file_fuzz kv_model kv_model_drawstubs)
# A model file on the program's own road: the document controller's open, the report, the summary readers.
kv_fuzz(model_program_fuzz model_program_fuzz.cpp)
kv_link_layers(model_program_fuzz kv_app)
# Its seeds' pictures are made with the codecs' own encoders.
find_package(JPEG REQUIRED)
find_package(ZLIB REQUIRED)
target_link_libraries(model_program_fuzz PRIVATE JPEG::JPEG ZLIB::ZLIB)
# The program's resources folder of this build (its alert texts, its data file): the target does not
# live beside it, as the program does.
target_compile_definitions(model_program_fuzz PRIVATE KV_FUZZ_RESOURCES="${KV_RESOURCES}")
kv_fuzz(model_view_fuzz model_view_fuzz.cpp ../tests/support/recordingview_helpers.cpp)
kv_link_layers(model_view_fuzz kv_model_draw)
target_link_libraries(model_view_fuzz PRIVATE kv_platform_gl)
kv_fuzz(face_geometry_fuzz face_geometry_fuzz.cpp)
kv_link_layers(face_geometry_fuzz kv_render)
kv_fuzz(textpath_fuzz textpath_fuzz.cpp)
# Keyboard shortcuts file
kv_fuzz(shortcut_file_fuzz shortcut_file_fuzz.cpp ../app/preferences/shortcutfile.cpp ../app/preferences/macshortcutmanager.cpp)
kv_link_layers(shortcut_file_fuzz kv_view)
target_link_libraries(shortcut_file_fuzz PRIVATE kv_platform_gl)
# The shortcut manager over the user's shortcuts file: loaded, changed or not, saved as a quit saves it.
kv_fuzz(shortcut_manager_fuzz shortcut_manager_fuzz.cpp ../app/preferences/shortcutfile.cpp ../app/preferences/macshortcutmanager.cpp)
kv_link_layers(shortcut_manager_fuzz kv_view)
target_link_libraries(shortcut_manager_fuzz PRIVATE kv_platform_gl)
# Documents: the autosave list of the user defaults.
kv_fuzz(autosave_list_fuzz autosave_list_fuzz.cpp ../tools/document/autosavelist.cpp)
# The recovery road at the start: list entries to the autosave files offered and discarded.
kv_fuzz(autosave_recovery_fuzz autosave_recovery_fuzz.cpp ../tools/document/autosavelist.cpp)
# The platform's own readers: string tables, the images of cursors and bitmaps, the XDG user-dirs file.
kv_fuzz(stringtable_fuzz stringtable_fuzz.cpp)
kv_fuzz(platform_image_fuzz platform_image_fuzz.cpp)
kv_fuzz(html_text_fuzz html_text_fuzz.cpp)
kv_fuzz(userdirs_fuzz userdirs_fuzz.cpp)
# File names as text, and the open request a later start hands to the running program.
kv_fuzz(pathtext_fuzz pathtext_fuzz.cpp)
kv_fuzz(pagefill_facts_fuzz pagefill_facts_fuzz.cpp)
kv_fuzz(openrequest_fuzz openrequest_fuzz.cpp)
# The display's names a start reads from its environment, which name the socket it looks for.
kv_fuzz(display_name_fuzz display_name_fuzz.cpp)
# The settings file.
kv_fuzz(settings_file_fuzz settings_file_fuzz.cpp)
# The graphics-card list of the model window's GL view, and the window's saved frame.
kv_fuzz(glcards_fuzz glcards_fuzz.cpp ../app/modelview/glcardssystem.cpp ../app/modelwindow/mainframesize.cpp)
# Windows: a frame saved in the user defaults.
kv_fuzz(window_frame_fuzz window_frame_fuzz.cpp)
# Desktop services: another program's clipboard as the general pasteboard reads it, and the URL opener.
kv_fuzz(clipboard_fuzz clipboard_fuzz.cpp)
kv_fuzz(url_fuzz url_fuzz.cpp)
# The window kit: the item indexes a drag carries onto a list matrix.
kv_fuzz(index_array_fuzz index_array_fuzz.cpp)
kv_link_layers(index_array_fuzz kv_appkit)
# What the window kit reads back from the user defaults: saved panel frames, states, view sizes, the
# open inspectors and a tool palette's frame.
kv_fuzz(saved_panel_state_fuzz saved_panel_state_fuzz.cpp)
kv_link_layers(saved_panel_state_fuzz kv_appkit)
# A toolbar's configuration as the user defaults give it back.
kv_fuzz(toolbar_configuration_fuzz toolbar_configuration_fuzz.cpp)
kv_link_layers(toolbar_configuration_fuzz kv_platform)
# The internet layer: what a server sends back, and the internet texts.
kv_fuzz(http_response_fuzz http_response_fuzz.cpp)
kv_link_layers(http_response_fuzz kv_internet)
kv_fuzz(internet_text_fuzz internet_text_fuzz.cpp)
kv_link_layers(internet_text_fuzz kv_internet)
# Plug-ins: a bundle's information list, as the plug-in loader reads it.
kv_fuzz(plugininfo_fuzz plugininfo_fuzz.cpp ../app/plugins/plugininfo.cpp)
kv_link_layers(plugininfo_fuzz kv_xml)
# Shadows: the times and dates typed into the shadow fields.
kv_fuzz(typed_date_fuzz typed_date_fuzz.cpp)
# The location database: "locations.dat", which may be the user's.
kv_fuzz(locations_fuzz locations_fuzz.cpp ../tools/citylocation.cpp)
kv_link_layers(locations_fuzz kv_model kv_model_drawstubs)
# Tool sounds: the user's "Sounds.plist".
kv_fuzz(sounds_plist_fuzz sounds_plist_fuzz.cpp ../app/preferences/soundsfile.cpp)
kv_link_layers(sounds_plist_fuzz kv_xml)
# Colours on the pasteboard and in colour lists: the colour archive, material colours included.
kv_fuzz(color_archive_fuzz color_archive_fuzz.cpp color_archive_fuzz_support.cpp ../app/common/korvantacolor.cpp)
kv_link_layers(color_archive_fuzz kv_image)
# The model's classes are only named here, so their type information is not linked: no vptr checks.
target_compile_options(color_archive_fuzz PRIVATE -fno-sanitize=vptr)
# The swatches draw with cairo.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KV_FUZZ_CAIRO REQUIRED cairo)
target_include_directories(color_archive_fuzz SYSTEM PRIVATE ${KV_FUZZ_CAIRO_INCLUDE_DIRS})
