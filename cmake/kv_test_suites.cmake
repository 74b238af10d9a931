# Run by ctest through a test include file: lists a GoogleTest program's suites and adds one test per
# suite, named "<program>.<suite>" (or "<program>.<suffix>.<suite>" for a second run of the program in
# another environment). The list is kept beside the program and made again when the program is newer
# than it. A launcher, when given, runs each suite's process (the window tests' X server).
set(list_file "${KV_SUITES_PROGRAM}.suites")
set(prefix "${KV_SUITES_NAME}")
if(KV_SUITES_SUFFIX)
  string(APPEND prefix ".${KV_SUITES_SUFFIX}")
endif()
if(NOT EXISTS "${KV_SUITES_PROGRAM}")
  add_test("${prefix}_NOT_BUILT" "${prefix}_NOT_BUILT")
  return()
endif()
if(NOT EXISTS "${list_file}" OR "${KV_SUITES_PROGRAM}" IS_NEWER_THAN "${list_file}")
  execute_process(COMMAND "${KV_SUITES_PROGRAM}" --gtest_list_tests
                  WORKING_DIRECTORY "${KV_SUITES_DIR}" TIMEOUT 120
                  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    add_test("${prefix}_LIST_FAILED" "${KV_SUITES_PROGRAM}" --gtest_list_tests)
    return()
  endif()
  # Suite lines start in the first column and end with "." (a type or value comment may follow).
  string(REPLACE ";" "" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(suites)
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      list(APPEND suites "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  file(WRITE "${list_file}" "${suites}")
endif()
file(READ "${list_file}" suites)
foreach(suite IN LISTS suites)
  add_test("${prefix}.${suite}" ${KV_SUITES_LAUNCHER} "${KV_SUITES_PROGRAM}" "--gtest_filter=${suite}.*")
  set_tests_properties("${prefix}.${suite}" PROPERTIES
                       WORKING_DIRECTORY "${KV_SUITES_DIR}" LABELS "${KV_SUITES_LABELS}")
  if(KV_SUITES_ENV)
    set_tests_properties("${prefix}.${suite}" PROPERTIES ENVIRONMENT "${KV_SUITES_ENV}")
  endif()
endforeach()
