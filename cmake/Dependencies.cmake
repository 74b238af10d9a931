# Libraries from Debian's packages; scripts/install-deps installs them.
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)

# Fonts: fontconfig finds them, cairo with FreeType measures and draws text. Only the platform layer
# compiles against their headers (KV_FONT_INCLUDE_DIRS); everything above links the libraries alone.
pkg_check_modules(FONTS REQUIRED cairo cairo-ft fontconfig freetype2)
set(KV_FONT_INCLUDE_DIRS ${FONTS_INCLUDE_DIRS})

# Printing: cairo writes the PDF, libcups takes it to a printer. libcups is loaded when a printer is first
# asked for, by its installed name; only its headers and that name come from here.
find_package(Cups REQUIRED)

# kv_installed_soname(VAR library pkg-config-library-dirs): the name a library is installed under
# (libfoo.so.N), for a library the program loads when it first needs it rather than at start-up.
function(kv_installed_soname var library dirs)
  find_library(_kv_file_${library} NAMES ${library} HINTS ${dirs} REQUIRED)
  get_filename_component(_kv_real "${_kv_file_${library}}" REALPATH)
  get_filename_component(_kv_real "${_kv_real}" NAME)
  if(NOT _kv_real MATCHES "^(lib${library}\\.so\\.[0-9]+)")
    message(FATAL_ERROR "The installed name of ${library} not found from ${_kv_file_${library}}")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# Sound: libcanberra hands sound files to the system's sound server (PulseAudio or PipeWire, else ALSA),
# one small thread and no media framework; ALSA itself only so that a machine without a card is silent.
# Both are loaded with the first sound, by their installed names; only their headers come from here.
pkg_check_modules(SOUND REQUIRED libcanberra alsa)
kv_installed_soname(KV_CANBERRA_SONAME canberra "${SOUND_LIBRARY_DIRS}")
kv_installed_soname(KV_ALSA_SONAME asound "${SOUND_LIBRARY_DIRS}")
get_filename_component(_kv_cups_dir "${CUPS_LIBRARIES}" DIRECTORY)
kv_installed_soname(KV_CUPS_SONAME cups "${_kv_cups_dir}")

set(KV_PLATFORM_LIBS PkgConfig::ICU ${FONTS_LINK_LIBRARIES} Threads::Threads ${CMAKE_DL_LIBS})

find_package(ZLIB REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(XERCES REQUIRED IMPORTED_TARGET xerces-c)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
find_package(GIF REQUIRED)
# Xerces-C is linked by the XML module alone (kv_xerces), which the program loads on first use.
set(KV_XML_LIBS PkgConfig::MINIZIP ZLIB::ZLIB uuid)
# libtiff brings half a dozen compression libraries with it: the kit loads it with the first TIFF, by
# its installed name; only its headers and that name come from here.
set(KV_IMAGE_CODEC_LIBS JPEG::JPEG PNG::PNG GIF::GIF ${CMAKE_DL_LIBS})
get_filename_component(_kv_tiff_dir "${TIFF_LIBRARY}" DIRECTORY)
kv_installed_soname(KV_TIFF_SONAME tiff "${_kv_tiff_dir}")
# PROJ: the reference the geographic conversions are checked against in the tests.
pkg_check_modules(PROJ REQUIRED IMPORTED_TARGET proj)
# GDAL/OGR: the UTM projection of a model's geographic location. The program loads it when it first
# projects one, by the name the library is installed under (libgdal.so.N), so only its headers and
# that name come from here.
pkg_check_modules(GDAL REQUIRED IMPORTED_TARGET gdal)
find_library(KV_GDAL_LIBRARY_FILE NAMES gdal HINTS ${GDAL_LIBRARY_DIRS} REQUIRED)
get_filename_component(_kv_gdal_real "${KV_GDAL_LIBRARY_FILE}" REALPATH)
get_filename_component(_kv_gdal_real "${_kv_gdal_real}" NAME)
if(NOT _kv_gdal_real MATCHES "^(libgdal\\.so\\.[0-9]+)")
  message(FATAL_ERROR "GDAL's installed name not found from ${KV_GDAL_LIBRARY_FILE}")
endif()
set(KV_GDAL_SONAME "${CMAKE_MATCH_1}")
# OpenGL (compatibility profile), EGL and GLU: Mesa's software renderer, headless.
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)
set(KV_GL_LIBS OpenGL::OpenGL OpenGL::EGL OpenGL::GLU)
# Xlib: the GL layer asks the X server whether a window exists before EGL draws into it; its
# shared-memory extension takes the frames to the windows.
find_package(X11 REQUIRED)
set(KV_X11_LIBS X11::X11 X11::Xext)
# GLU's tessellator alone: the platform wraps it for the model core, which draws nothing. The
# library itself, not the imported target, which would bring GLX with it.
set(KV_GLU_LIBS ${OPENGL_glu_LIBRARY})
# Qt 6 Widgets: the display backend (platform/qt/, the only code that includes Qt). xcb is asked
# directly whether the X display accepts a connection before Qt, whose xcb plugin ends the process
# when it cannot connect, is started. Its network module carries a second start's open request to the
# running program over a local socket.
find_package(Qt6 REQUIRED COMPONENTS Widgets Gui Network)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
set(KV_QT_LIBS Qt6::Widgets Qt6::Gui Qt6::Network PkgConfig::XCB)
# libcurl (the OpenSSL flavour) carries the internet layer's HTTP, loaded with the first transfer by its
# installed name (only its headers and that name come from here); OpenSSL's libcrypto decodes Base64,
# loaded likewise with the first text to decode.
pkg_check_modules(CURL REQUIRED libcurl)
kv_installed_soname(KV_CURL_SONAME curl "${CURL_LIBRARY_DIRS}")
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
get_filename_component(_kv_crypto_dir "${OPENSSL_CRYPTO_LIBRARY}" DIRECTORY)
kv_installed_soname(KV_CRYPTO_SONAME crypto "${_kv_crypto_dir}")
