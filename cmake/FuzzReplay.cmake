# The fuzz targets as replay programs of the test build: the same target sources, compiled by this
# build's compiler with fuzz/replay_driver.cpp (one object for all) for an entry, each run as a test (label fuzz) on the
# target's seeds and on every kept bad input under tests/data/invalid/ (scripts/fuzz-replay). A target
# that stops compiling or linking fails the build, and every crash input kept stays a regression test.

# kv_fuzz(name source...): sources relative to fuzz/, as fuzz/targets.cmake gives them. Like the tests'
# own code, a target's is compiled without optimizing or debug information; the code it drives keeps both.
function(kv_fuzz name)
  if(NOT TARGET kv_fuzz_replay_driver)
    add_library(kv_fuzz_replay_driver OBJECT ${PROJECT_SOURCE_DIR}/fuzz/replay_driver.cpp)
  endif()
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/fuzz/ OUTPUT_VARIABLE sources)
  add_executable(${name} ${sources} $<TARGET_OBJECTS:kv_fuzz_replay_driver>)
  # The target's sources keep their file-local names to themselves, as in the fuzz build.
  set_target_properties(${name} PROPERTIES OUTPUT_NAME ${name}_replay UNITY_BUILD OFF
                        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin/fuzz)
  if(KV_SANITIZE)
    target_compile_options(${name} PRIVATE ${KV_HARNESS_COMPILE_OPTIONS})
  endif()
  kv_link_layers(${name} kv_foundation)
  add_test(NAME fuzz.${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/fuzz-replay ${name} $<TARGET_FILE:${name}>)
  set_tests_properties(fuzz.${name} PROPERTIES LABELS fuzz ENVIRONMENT "${KV_QT_TEST_ENVIRONMENT}")
endfunction()

include(${PROJECT_SOURCE_DIR}/fuzz/targets.cmake)
