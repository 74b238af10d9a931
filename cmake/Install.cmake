# cmake --install (scripts/install): the program in <prefix>/bin (which holds the engine and the kits),
# the modules it loads on first use in <prefix>/lib/korvanta, its resources in <prefix>/share/korvanta (where the program
# looks for them beside its own folder), and what a Linux desktop needs to offer it: the desktop entry,
# the "Korvanta Document" file type (".kvr", known by its first bytes as well) and ".kvrkmz", and the
# scalable icon. The desktop's caches are brought up to date when their tools are there.
#
# The default prefix is the user's own (~/.local): the program installs without root.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Where cmake --install puts the program" FORCE)
endif()

set(KV_INSTALL_LIBDIR lib/korvanta)
# The build's program searches the same path, its module folder a link to the build's libraries: a path
# edited at installation would need room in the build's, which CMake pads with an empty entry, and the
# loader takes an empty entry for the working folder.
set_target_properties(Korvanta PROPERTIES INSTALL_RPATH "$ORIGIN/../${KV_INSTALL_LIBDIR}" BUILD_WITH_INSTALL_RPATH ON)
file(MAKE_DIRECTORY ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
file(CREATE_LINK . ${CMAKE_LIBRARY_OUTPUT_DIRECTORY}/korvanta SYMBOLIC)
install(TARGETS Korvanta RUNTIME DESTINATION bin)
install(TARGETS kv_xerces LIBRARY DESTINATION ${KV_INSTALL_LIBDIR})

# The sources' resources (the build's folder holds links to them), then what the build writes there.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/Resources/ DESTINATION share/korvanta PATTERN Desktop EXCLUDE
        PATTERN Icons EXCLUDE)
install(FILES ${kv_icon_renders} DESTINATION share/korvanta)
install(FILES ${KV_TEMPLATE} DESTINATION share/korvanta/en-US/Templates)
install(FILES ${KV_STYLE_MODEL} DESTINATION share/korvanta/Styles)

set(KV_DESKTOP ${PROJECT_SOURCE_DIR}/Resources/Desktop)
install(FILES ${KV_DESKTOP}/korvanta-mime.xml DESTINATION share/mime/packages RENAME korvanta.xml)
install(FILES ${KV_DESKTOP}/korvanta.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${KV_DESKTOP}/korvanta.svg DESTINATION share/icons/hicolor/scalable/mimetypes
        RENAME application-x-korvanta-model.svg)
# The desktop entry and the desktop's caches, as the install runs (cmake/InstallDesktop.cmake).
install(CODE "set(KV_DESKTOP \"${KV_DESKTOP}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/InstallDesktop.cmake)
