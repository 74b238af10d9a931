# Helpers that keep adding a library or a test program to one line in the top-level file.
# Sources are gathered from the named folders (not their subfolders), so a new file needs no edit here.

function(_kv_sources out)
  set(files)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS
         ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.cc ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND files ${found})
  endforeach()
  # A program's entry point belongs to the program, never to a layer that tests link too.
  list(FILTER files EXCLUDE REGEX "/main\\.(cpp|cc|c)$")
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# Library sources compiled on their own in a unity build: their file-local names (helpers in
# anonymous namespaces, statics) repeat those of a neighbour in the same layer, or, for the ELF
# reader, its records share their names with the system's <elf.h>, which it includes; the fast-feedback
# manager needs the GL extension prototypes that a neighbour's earlier <GL/gl.h> would hide. Test
# programs are batched their own way (_kv_test_units).
set(KV_UNITY_ALONE
  geometry/line3d.cpp
  geometry/plane.cpp
  xml/xmlhelpers.cpp
  engine/attrs/qxGeometryAttr.cpp
  engine/attrs/qxShaderAttr.cpp
  engine/attrs/qxTextureUnitAttr.cpp
  engine/core/qxArenaHeapCheck.cpp
  engine/core/qxArenaMemoryPool.cpp
  engine/core/qxElfFile.cpp
  engine/core/qxQXBFile.cpp
  engine/core/qxRefMetaField.cpp
  engine/core/qxResource.cpp
  engine/math/qxQuaternion.cpp
  engine/sg/qxCompileTraversal.cpp
  engine/sg/qxCompiledGraph.cpp
  model/entity/layermanager.cpp
  model/algorithms/octree.cpp
  model/materials/texture.cpp
  model/undo/versionmap.cpp
  model/draw/dimensiondraw.cpp
  view/facebatch.cpp
  view/keptshadowdraw.cpp
  paintlib/plpngenc.cpp
  platform/views/window.cpp
  app/modelview/macfeedbackmanager.cpp
  app/colors/coloreditor.cpp
  app/colors/colorsinmodellist.cpp
  app/colors/korvantacolorpicker.cpp
  app/common/materialutils.cpp
  app/documents/fonttracker.cpp
  app/inspectors/pagepanelcontroller.cpp
  app/modelwindow/layercombobox.cpp
  app/preferences/shortcutcontroller.cpp
  app/printing/printoptionscontroller.cpp
  app/shell/modelrunner.cpp
)
list(TRANSFORM KV_UNITY_ALONE PREPEND ${PROJECT_SOURCE_DIR}/)
set_source_files_properties(${KV_UNITY_ALONE} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)

# kv_layer(name DIRS folders... [LAYERS layers...] [LIBS libraries...] [LINK shared libraries...])
# An object library. Its objects, and those of every layer it uses, are linked whole by kv_link_layers.
function(kv_layer name)
  cmake_parse_arguments(A "" "" "DIRS;LAYERS;LIBS;LINK" ${ARGN})
  _kv_sources(srcs ${A_DIRS})
  if(NOT srcs)
    return()
  endif()
  add_library(${name} OBJECT ${srcs})
  set(present)
  foreach(l ${A_LAYERS})
    if(TARGET ${l})
      list(APPEND present ${l})
      target_link_libraries(${name} PUBLIC ${l})
    endif()
  endforeach()
  set(shared)
  foreach(l ${A_LINK})
    if(TARGET ${l})
      list(APPEND shared ${l})
      target_link_libraries(${name} PUBLIC $<IF:$<BOOL:$<TARGET_PROPERTY:KV_SHARED_LINKED_IN>>,${l}_objects,${l}>)
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  set_property(GLOBAL PROPERTY KV_LAYERS_OF_${name} ${present})
  set_property(GLOBAL PROPERTY KV_SHARED_OF_${name} ${shared})
endfunction()

# kv_drawing_stubs(stubs CORE core): the bodies of the core's drawing members for programs of the core
# alone, added to the stubs' layer. scripts/make-drawstubs writes them into the build tree from the
# declarations marked KV_DRAW_LAYER in the headers of the core's folders (one source a folder), so a
# member marked in a header gets its stub with no other edit; the classes a stub returns or takes by
# value are found among the headers of the core and the layers it uses. It runs only when one of those
# headers changes, and rewrites only the sources whose stubs changed.
function(kv_drawing_stubs stubs)
  cmake_parse_arguments(A "" "CORE" "" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(script ${PROJECT_SOURCE_DIR}/scripts/make-drawstubs)
  set(folder ${PROJECT_BINARY_DIR}/drawstubs)
  _kv_closure(layers ${A_CORE})
  set(areas)
  set(types)
  set(headers)
  set(outputs)
  foreach(layer ${layers})
    get_target_property(layer_sources ${layer} SOURCES)
    foreach(src ${layer_sources})
      get_filename_component(dir ${src} DIRECTORY)
      file(RELATIVE_PATH area ${PROJECT_SOURCE_DIR} ${dir})
      if(NOT area IN_LIST types)
        list(APPEND types ${area})
        file(GLOB found CONFIGURE_DEPENDS ${dir}/*.h)
        list(APPEND headers ${found})
        if(layer STREQUAL A_CORE)
          list(APPEND areas ${area})
          get_filename_component(name ${area} NAME)
          list(APPEND outputs ${folder}/${name}stubs.cpp)
        endif()
      endif()
    endforeach()
  endforeach()
  add_custom_command(OUTPUT ${outputs}
                     COMMAND Python3::Interpreter ${script} ${folder} ${PROJECT_SOURCE_DIR} ${areas} --types ${types}
                     DEPENDS ${headers} ${script}
                     COMMENT "Drawing-member stubs of the model core" VERBATIM)
  target_sources(${stubs} PRIVATE ${outputs})
endfunction()

# Collects a layer and every layer beneath it, each once, users before the layers they use.
function(_kv_closure out)
  set(result)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue l)
    if(TARGET ${l} AND NOT l IN_LIST result)
      list(APPEND result ${l})
      get_property(deps GLOBAL PROPERTY KV_LAYERS_OF_${l})
      list(APPEND queue ${deps})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Links the objects of the named layers, and of all layers they use, into a program.
# A program with the xml layer loads the XML module when it first reads or writes XML: it is built with it.
function(kv_link_layers target)
  _kv_closure(all ${ARGN})
  foreach(l ${all})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${l}>)
    target_link_libraries(${target} PRIVATE ${l})
  endforeach()
  # A program that says KV_SHARED_LINKED_IN takes the objects of our own shared libraries as well, in
  # place of the libraries (see kv_shared).
  get_target_property(linked_in ${target} KV_SHARED_LINKED_IN)
  if(linked_in)
    set(queue)
    foreach(l ${all})
      get_property(shared GLOBAL PROPERTY KV_SHARED_OF_${l})
      list(APPEND queue ${shared})
    endforeach()
    set(done)
    while(queue)
      list(POP_FRONT queue l)
      if(NOT l IN_LIST done)
        list(APPEND done ${l})
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${l}_objects>)
        get_property(shared GLOBAL PROPERTY KV_SHARED_OF_${l})
        list(APPEND queue ${shared})
      endif()
    endwhile()
  endif()
  if("kv_xml" IN_LIST all AND TARGET kv_xerces)
    add_dependencies(${target} kv_xerces)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${KV_XML_MODULE_IMPORTS})
  endif()
endfunction()

# kv_shared(name DIRS folders... [LINK libraries...] [LIBS libraries...]): an engine or kit shared library.
# Its sources are compiled once, into name_objects, which makes the shared library that the tests and
# the other programs link. The program itself (KV_SHARED_LINKED_IN, kv_link_layers) links those objects
# in place of the libraries: each library it loads costs its start the loader's mapping and a symbol
# search over every library for each of its references (the engine's vtables and type information
# alone were some fifteen thousand), where the program's own references are bound when it is linked.
# Settings of the library's compile go on name_objects.
function(kv_shared name)
  cmake_parse_arguments(A "" "" "DIRS;LINK;LIBS" ${ARGN})
  _kv_sources(srcs ${A_DIRS})
  if(NOT srcs)
    return()
  endif()
  # The engine loader's entry point (a source named ...LibraryEntry.cpp) has one name in every library:
  # it goes into the shared library alone.
  set(entry ${srcs})
  list(FILTER entry INCLUDE REGEX "LibraryEntry\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "LibraryEntry\\.cpp$")
  add_library(${name}_objects OBJECT ${srcs})
  add_library(${name} SHARED ${entry} $<TARGET_OBJECTS:${name}_objects>)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  # Calls and vtable entries to the library's own functions bind inside it when it is linked, not by
  # the loader's search at every start; its data stays interposable, as programs' copies of it require.
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  set(shared)
  foreach(l ${A_LINK})
    if(TARGET ${l})
      list(APPEND shared ${l})
      target_link_libraries(${name} PUBLIC ${l})
      target_link_libraries(${name}_objects PUBLIC $<IF:$<BOOL:$<TARGET_PROPERTY:KV_SHARED_LINKED_IN>>,${l}_objects,${l}>)
    endif()
  endforeach()
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_link_libraries(${name}_objects PUBLIC ${A_LIBS})
  set_property(GLOBAL PROPERTY KV_SHARED_OF_${name} ${shared})
endfunction()

# Test files compiled a batch at a time: each test file spends most of its compile time on the same
# headers (GoogleTest's among them). scripts/unity-tests writes a batch's unit, each file in a
# namespace of its own, so files may repeat their helpers' names. Files stay on their own where that
# cannot hold: shared helper sources, which define what their headers declare; files that include X11's
# headers, whose macros (None, False, KeyPress) break the Qt headers of a neighbour; files that define
# a macro for the headers they include.
set(KV_TESTS_BATCH 20)
function(_kv_test_units out name)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(alone)
  set(batched)
  foreach(src ${ARGN})
    file(STRINGS ${src} apart REGEX "^#[ ]*(include <X11/|define GL_GLEXT_PROTOTYPES)")
    if(src MATCHES "_helpers\\.cpp$" OR apart)
      list(APPEND alone ${src})
    else()
      list(APPEND batched ${src})
    endif()
  endforeach()
  set(units)
  set(index 0)
  list(LENGTH batched left)
  while(left GREATER 0)
    set(batch)
    foreach(i RANGE 1 ${KV_TESTS_BATCH})
      if(batched)
        list(POP_FRONT batched src)
        list(APPEND batch ${src})
      endif()
    endforeach()
    set(unit ${CMAKE_CURRENT_BINARY_DIR}/test_units/${name}_${index}.cpp)
    add_custom_command(OUTPUT ${unit}
                       COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/scripts/unity-tests ${unit} ${PROJECT_SOURCE_DIR}
                               ${PROJECT_BINARY_DIR} ${batch}
                       DEPENDS ${batch} ${PROJECT_SOURCE_DIR}/scripts/unity-tests
                       COMMENT "Test unit ${name}_${index}" VERBATIM)
    list(APPEND units ${unit})
    math(EXPR index "${index} + 1")
    list(LENGTH batched left)
  endwhile()
  set(${out} ${alone} ${units} PARENT_SCOPE)
endfunction()

# kv_tests(name LABELS labels... DIRS test-folders... [LAYERS layers...] [LINK libraries...] [ENV variable=value...]
#          [SPLIT suite:shards...] [APART suite-patterns...] [XVFB])
# One GoogleTest program from every *_test.cpp in the folders, its tests labelled for `ctest -L` and
# named "<program>.<suite>" so a failing name tells which program to run, in the environment given.
# With XVFB the program needs an X server: it is one ctest entry, "<program>", run under a virtual X
# server of its own. SPLIT names the long suites that run as that many shards. Short suites share a
# process a few at a time; APART names (by regular expression) those that must not, such as suites that
# start the Qt backend and leave its windows behind for the next suite.
function(kv_tests name)
  cmake_parse_arguments(A "XVFB" "" "LABELS;DIRS;LAYERS;LINK;ENV;SPLIT;APART" ${ARGN})
  set(srcs)
  foreach(dir ${A_DIRS})
    file(GLOB found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*_test.cpp ${PROJECT_SOURCE_DIR}/${dir}/*_helpers.cpp)
    list(APPEND srcs ${found})
  endforeach()
  if(NOT srcs)
    return()
  endif()
  foreach(l ${A_LAYERS} ${A_LINK})
    if(NOT TARGET ${l})
      return()
    endif()
  endforeach()
  if(KV_UNITY)
    _kv_test_units(srcs ${name} ${srcs})
  endif()
  add_executable(${name} ${srcs})
  if(KV_UNITY)
    # A unit's #line directives put each file's anonymous namespace in what the compiler takes for a
    # header, where a fixture in it as the base of a test would be a fault; in a unit it is not.
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
  endif()
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  kv_link_layers(${name} ${A_LAYERS})
  target_link_libraries(${name} PRIVATE ${A_LINK} GTest::gtest GTest::gmock GTest::gtest_main)
  # Fixtures are found from the build folder, where the tests run: a path relative to it keeps the
  # compile commands the same in every clone, so a fresh clone reuses the compiler cache.
  file(RELATIVE_PATH data ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR}/tests/data)
  target_compile_definitions(${name} PRIVATE KV_TEST_DATA="${data}")
  if(KV_SANITIZE)
    target_compile_options(${name} PRIVATE ${KV_HARNESS_COMPILE_OPTIONS})
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/leakcheckatend.cpp)
  endif()
  # Most suites take less time than starting their program; relative relocations packed are fewer
  # pages for the loader to touch.
  target_link_options(${name} PRIVATE -Wl,-z,pack-relative-relocs)
  if(A_XVFB)
    # Each suite in a process and on an X server of its own: a program that starts the display
    # library a second time in one process may find it unable to connect.
    find_program(KV_XVFB Xvfb REQUIRED)
    _kv_suites_include(${name} "" "${A_LABELS}" "${A_ENV}" ${PROJECT_SOURCE_DIR}/scripts/xvfb-test "${A_SPLIT}" "")
    return()
  endif()
  _kv_suites_include(${name} "" "${A_LABELS}" "${A_ENV}" "" "${A_SPLIT}" "${A_APART}")
  set_property(TARGET ${name} PROPERTY KV_SUITES_APART "${A_APART}")
endfunction()

# kv_tests_again(name SUFFIX suffix LABELS labels... ENV variable=value...): the suites of a test
# program once more, as "<program>.<suffix>.<suite>", in the environment given (the platform tests
# under the Qt backend).
function(kv_tests_again name)
  cmake_parse_arguments(A "" "SUFFIX" "LABELS;ENV" ${ARGN})
  if(TARGET ${name})
    get_property(apart TARGET ${name} PROPERTY KV_SUITES_APART)
    _kv_suites_include(${name} "${A_SUFFIX}" "${A_LABELS}" "${A_ENV}" "" "" "${apart}")
  endif()
endfunction()

# One ctest entry per test suite, found when ctest starts: a process per test would spend more time
# starting sanitized programs than testing (seconds each on a busy machine).
function(_kv_suites_include name suffix labels environment launcher split apart)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}${suffix}_suites_include.cmake)
  file(WRITE ${include_file}
       "set(KV_SUITES_PROGRAM \"${PROJECT_BINARY_DIR}/bin/${name}\")\n"
       "set(KV_SUITES_NAME \"${name}\")\n"
       "set(KV_SUITES_SUFFIX \"${suffix}\")\n"
       "set(KV_SUITES_LABELS \"${labels}\")\n"
       "set(KV_SUITES_ENV \"${environment}\")\n"
       "set(KV_SUITES_DIR \"${PROJECT_BINARY_DIR}\")\n"
       "set(KV_SUITES_LAUNCHER \"${launcher}\")\n"
       "set(KV_SUITES_SPLIT \"${split}\")\n"
       "set(KV_SUITES_APART \"${apart}\")\n"
       "include(\"${PROJECT_SOURCE_DIR}/cmake/kv_test_suites.cmake\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# The include-direction and format checks over the tree, and the checks of the checkers on planted faults.
function(kv_layer_check_tests)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(check ${PROJECT_SOURCE_DIR}/scripts/check-layers)
  add_test(NAME layers.tree COMMAND Python3::Interpreter ${check} ${PROJECT_SOURCE_DIR})
  add_test(NAME layers.checker COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/scripts/check_layers_test.py ${check}
                                       ${PROJECT_SOURCE_DIR}/CMakeLists.txt)
  set_tests_properties(layers.tree layers.checker PROPERTIES LABELS "layers;foundation")
  # Post and observe calls name their notifications by the layers' constants, and the check of the
  # checker on planted calls with literal names.
  set(names ${PROJECT_SOURCE_DIR}/scripts/check-notification-names)
  add_test(NAME layers.notification_names COMMAND Python3::Interpreter ${names} ${PROJECT_SOURCE_DIR})
  add_test(NAME layers.notification_names_checker COMMAND Python3::Interpreter
                ${PROJECT_SOURCE_DIR}/tests/scripts/check_notification_names_test.py ${names})
  set_tests_properties(layers.notification_names layers.notification_names_checker PROPERTIES LABELS "layers")
  # Every source file in the shape of the root's .clang-format, and the check of the checker on a
  # planted unformatted file.
  set(format ${PROJECT_SOURCE_DIR}/scripts/check-format)
  add_test(NAME format.tree COMMAND Python3::Interpreter ${format} ${PROJECT_SOURCE_DIR})
  add_test(NAME format.checker COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/scripts/check_format_test.py
                                       ${format} ${PROJECT_SOURCE_DIR}/.clang-format)
  set_tests_properties(format.tree format.checker PROPERTIES LABELS "format")
  # The benchmark summary's ratios on planted results (scripts/bench prints them).
  add_test(NAME scripts.bench_summary COMMAND Python3::Interpreter
                ${PROJECT_SOURCE_DIR}/tests/scripts/bench_summary_test.py ${PROJECT_SOURCE_DIR}/scripts/bench-summary)
  set_tests_properties(scripts.bench_summary PROPERTIES LABELS "scripts")
endfunction()
