# Read by CTest, not by the build: registers one test per GoogleTest suite of
# a test executable. The caller sets TUNORA_SUITES_EXE (the executable),
# TUNORA_SUITES_SETTINGS (the file that sets these variables),
# TUNORA_SUITES_LABEL (the test folder, the prefix of each test's name) and
# TUNORA_SUITES_TIMEOUT (seconds per suite). The list of suites is cached
# beside the executable and made again when the executable, the settings or
# this script are newer.
#
# A suite's cases share one process: starting a test process (the libraries,
# Qt, under the sanitizers their shadow memory) costs more than most cases
# take, and a case still starts from its own fixture. The cases run in a
# shuffled order, so one that leans on another's leftovers fails; the seed
# is printed and --gtest_random_seed=N replays an order.

set(exe "${TUNORA_SUITES_EXE}")
# A suite that prints this was skipped because a program it needs is missing:
# CTest reports it as skipped rather than passed.
set(skipped_marker "is not installed: skipped")
set(cache "${exe}.suites.cmake")
if(NOT EXISTS "${exe}")
  add_test("${TUNORA_SUITES_LABEL}/NOT_BUILT" "${TUNORA_SUITES_LABEL}_NOT_BUILT")
  return()
endif()

if(NOT EXISTS "${cache}" OR "${exe}" IS_NEWER_THAN "${cache}" OR "${TUNORA_SUITES_SETTINGS}" IS_NEWER_THAN "${cache}"
   OR "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${cache}")
  set(ENV{QT_QPA_PLATFORM} offscreen)
  execute_process(COMMAND "${exe}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status TIMEOUT 120)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${exe} --gtest_list_tests failed (${status}):\n${errors}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(made "")
  foreach(line IN LISTS lines)
    # A suite's line starts in the first column: "Suite." or "Prefix/Suite/0.  # TypeParam = ...".
    if(line MATCHES "^([^ #][^ ]*)\\.( .*)?$")
      set(suite "${CMAKE_MATCH_1}")
      if(suite MATCHES "^DISABLED_")
        continue()
      endif()
      set(name "${TUNORA_SUITES_LABEL}/${suite}")
      string(APPEND made
        "add_test([==[${name}]==] [==[${exe}]==] [==[--gtest_filter=${suite}.*]==] --gtest_shuffle)\n"
        "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen"
        " TIMEOUT ${TUNORA_SUITES_TIMEOUT} LABELS ${TUNORA_SUITES_LABEL}"
        " SKIP_REGULAR_EXPRESSION [==[${skipped_marker}]==])\n")
    endif()
  endforeach()
  file(WRITE "${cache}" "${made}")
endif()
include("${cache}")
