# Run by cmake --install after the files are in place (KV_DESKTOP: the sources' Resources/Desktop).
# The desktop entry names the installed program by its full path, so that a prefix outside PATH works
# too; the prefix is the install's own, which cmake --install --prefix may change after configuring.
# Each step that fails says which it was, and the install fails with it.
set(KV_PREFIX "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(KV_PROGRAM "${CMAKE_INSTALL_PREFIX}/bin/Korvanta")
if(KV_PROGRAM MATCHES "[ \"'\\\\$`]")
  # The desktop entry's rules for an argument with spaces or quotes: in double quotes, with ", `, $
  # and \ escaped by a backslash (itself doubled in the file's string).
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${KV_PROGRAM}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  set(KV_PROGRAM "\"${quoted}\"")
endif()
set(entry "${KV_PREFIX}/share/applications/korvanta.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${KV_DESKTOP}/korvanta.desktop.in" "${entry}" @ONLY)

function(kv_install_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "Korvanta install: ${what} failed (${ARGV1}):\n${out}")
  endif()
endfunction()

find_program(KV_VALIDATE desktop-file-validate)
if(KV_VALIDATE)
  kv_install_step("checking the desktop entry" ${KV_VALIDATE} "${entry}")
endif()
find_program(KV_UPDATE_MIME update-mime-database)
if(KV_UPDATE_MIME)
  kv_install_step("adding the file types to the MIME database" ${KV_UPDATE_MIME} "${KV_PREFIX}/share/mime")
else()
  message(STATUS "Korvanta install: no update-mime-database here; .kvr files are known by their type "
                 "once the MIME database of ${KV_PREFIX}/share/mime is updated")
endif()
find_program(KV_UPDATE_DESKTOP update-desktop-database)
if(KV_UPDATE_DESKTOP)
  kv_install_step("adding the program to the desktop's list of what opens each file type" ${KV_UPDATE_DESKTOP}
                  "${KV_PREFIX}/share/applications")
endif()
