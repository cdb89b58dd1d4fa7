# cmake -DCHECK=CheckIncludes.cmake -DWORK=folder -P check_includes_test.cmake
# Runs the include check over a small tree, one include line per case, and
# fails when a case's verdict is not the expected one. The tree: a library
# folder src/low that may use itself only, a higher src/high with a subfolder,
# and other/ outside the fenced trees.
file(REMOVE_RECURSE "${WORK}")
foreach(header src/low/Low.h src/high/High.h src/high/deep/Deep.h other/Other.h)
  file(WRITE "${WORK}/${header}" "#pragma once\n")
endforeach()

# name | include line | allowed folders (comma-separated, under WORK) | expected verdict
set(cases
  "own folder by root|#include \"low/Low.h\"|src/low|pass"
  "own folder by file name|#include \"Low.h\"|src/low|pass"
  "system header|#include <vector>|src/low|pass"
  "outside the fenced trees|#include \"other/Other.h\"|src/low|pass"
  "allowed folder|#include \"high/High.h\"|src/low,src/high|pass"
  "quoted by root|#include \"high/High.h\"|src/low|fail"
  "angle brackets|#include <high/High.h>|src/low|fail"
  "relative to the file|#include \"../high/High.h\"|src/low|fail"
  "through its own folder|#include \"low/../high/High.h\"|src/low|fail"
  "spaces around the hash|  #  include   \"high/High.h\"|src/low|fail"
  "subfolder of an allowed one|#include \"high/deep/Deep.h\"|src/low,src/high|fail")

set(failures "")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 line)
  list(GET fields 2 allowed)
  list(GET fields 3 expected)
  set(source "${WORK}/src/low/user.cpp")
  file(WRITE "${source}" "${line}\nint main() { return 0; }\n")
  string(REPLACE "," ";" allowed "${allowed}")
  list(TRANSFORM allowed PREPEND "${WORK}/")
  list(JOIN allowed "|" allowed_arg)
  set(stamp "${WORK}/stamp")
  file(REMOVE "${stamp}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DNAME=low -DFILES=${source} -DALLOWED=${allowed_arg}
      -DFENCED=${WORK}/src -DROOTS=${WORK}/src|${WORK} -DSTAMP=${stamp} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE output)
  set(verdict pass)
  if(NOT result EQUAL 0)
    set(verdict fail)
    if(NOT output MATCHES "user.cpp")
      string(APPEND failures "  ${name}: the failure does not name the including file:\n${output}\n")
    endif()
  endif()
  if(NOT verdict STREQUAL expected)
    string(APPEND failures "  ${name}: ${verdict}ed, expected to ${expected}\n")
  endif()
  if(verdict STREQUAL "pass" AND NOT EXISTS "${stamp}")
    string(APPEND failures "  ${name}: passed without writing the stamp\n")
  endif()
  if(verdict STREQUAL "fail" AND EXISTS "${stamp}")
    string(APPEND failures "  ${name}: failed and wrote the stamp\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "The include check judged wrongly:\n${failures}")
endif()
