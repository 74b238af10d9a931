# Run by ctest through a test include file: lists a GoogleTest program's suites and adds one test per
# suite, named "<program>.<suite>" (or "<program>.<suffix>.<suite>" for a second run of the program in
# another environment). The list is kept beside the program and made again when the program is newer
# than it. A launcher, when given, runs each suite's process (the window tests' X server). KV_SUITES_SPLIT
# lists "<suite>:<shards>" for the suites split into shards. Without a launcher, short suites share a
# process a few at a time, "<prefix>.<suite>:<suite>...": starting a sanitized program costs more than
# most suites take. KV_SUITES_APART lists patterns of the suites that keep a process of their own.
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
# Each test keeps its settings and data in folders of its own under the test command's: processes that
# run side by side would otherwise read back one another's settings (the settings file keeps what another
# program wrote to it since, for every key this one did not change). The folders are made on first use.
function(_kv_own_folders name)
  string(MD5 key "${name}")
  string(SUBSTRING "${key}" 0 12 key)
  set_tests_properties("${name}" PROPERTIES ENVIRONMENT_MODIFICATION
                       "XDG_CONFIG_HOME=string_append:/${key};XDG_DATA_HOME=string_append:/${key}")
endfunction()

# One test of the suites given, in one process.
function(_kv_suite_group group)
  list(JOIN group ":" joined)
  list(TRANSFORM group APPEND ".*" OUTPUT_VARIABLE patterns)
  list(JOIN patterns ":" filter)
  set(name "${prefix}.${joined}")
  add_test("${name}" ${KV_SUITES_LAUNCHER} "${KV_SUITES_PROGRAM}" "--gtest_filter=${filter}")
  if(KV_SUITES_ENV)
    set_tests_properties("${name}" PROPERTIES ENVIRONMENT "${KV_SUITES_ENV}")
  endif()
  set_tests_properties("${name}" PROPERTIES WORKING_DIRECTORY "${KV_SUITES_DIR}" LABELS "${KV_SUITES_LABELS}"
                                             FAIL_REGULAR_EXPRESSION "${_kv_assertion_text}")
  _kv_own_folders("${name}")
endfunction()

# A program's own assertion that fails prints "failed assertion" and goes on: the test fails on it,
# whatever its checks said. A test of a reported assertion reads it from a captured stream.
set(_kv_assertion_text "failed assertion")

file(READ "${list_file}" suites)
set(group_size 1)
if(NOT KV_SUITES_LAUNCHER)
  set(group_size 8)
endif()
set(group)
foreach(suite IN LISTS suites)
  # A long suite runs as shards, "<prefix>.<suite>.<i>", each a part of its tests in a process of its own,
  # so that ctest spreads it over the cores; they start first, before the short suites fill the gaps.
  set(shards 1)
  foreach(split IN LISTS KV_SUITES_SPLIT)
    if(split MATCHES "^${suite}:([0-9]+)$")
      set(shards ${CMAKE_MATCH_1})
    endif()
  endforeach()
  set(names)
  if(shards GREATER 1)
    math(EXPR last "${shards} - 1")
    foreach(shard RANGE ${last})
      set(name "${prefix}.${suite}.${shard}")
      add_test("${name}" ${KV_SUITES_LAUNCHER} "${KV_SUITES_PROGRAM}" "--gtest_filter=${suite}.*")
      set(environment "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${shard}" ${KV_SUITES_ENV})
      set_tests_properties("${name}" PROPERTIES COST 1000 ENVIRONMENT "${environment}")
      _kv_own_folders("${name}")
      list(APPEND names "${name}")
    endforeach()
    set_tests_properties(${names} PROPERTIES WORKING_DIRECTORY "${KV_SUITES_DIR}" LABELS "${KV_SUITES_LABELS}"
                                             FAIL_REGULAR_EXPRESSION "${_kv_assertion_text}")
    continue()
  endif()
  set(apart FALSE)
  foreach(pattern IN LISTS KV_SUITES_APART)
    if(suite MATCHES "^(${pattern})$")
      set(apart TRUE)
    endif()
  endforeach()
  if(apart)
    _kv_suite_group("${suite}")
    continue()
  endif()
  list(APPEND group "${suite}")
  list(LENGTH group count)
  if(count LESS group_size)
    continue()
  endif()
  _kv_suite_group("${group}")
  set(group)
endforeach()
if(group)
  _kv_suite_group("${group}")
endif()
