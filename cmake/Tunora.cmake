# Shared build rules: warnings, sanitizers, and the one-library-per-folder convention.

add_library(tunora_options INTERFACE)
target_compile_options(tunora_options INTERFACE -Wall -Wextra -Wpedantic
  $<$<BOOL:${TUNORA_WERROR}>:-Werror>)
if(TUNORA_SANITIZE)
  target_compile_options(tunora_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(tunora_options INTERFACE -fsanitize=address,undefined)
endif()
if(TUNORA_TSAN)
  target_compile_options(tunora_options INTERFACE -fsanitize=thread)
  target_link_options(tunora_options INTERFACE -fsanitize=thread)
endif()
# Prefix for build steps that run our own tools (fixtures, the seed): under
# ThreadSanitizer they run with the tests' suppressions, so that only a report
# in our own code fails the build.
set(TUNORA_TOOL_ENV "")
if(TUNORA_TSAN)
  set(TUNORA_TOOL_ENV ${CMAKE_COMMAND} -E env "TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/tsan.supp")
endif()
if(TUNORA_FUZZ)
  # Instrument the code under test for coverage; the fuzz targets add the driver.
  set(TUNORA_COVERAGE_IGNORELIST ${PROJECT_SOURCE_DIR}/tests/fuzz/coverage-ignorelist.txt)
  target_compile_options(tunora_options INTERFACE -fsanitize=fuzzer-no-link,address,undefined
    -fsanitize-coverage-ignorelist=${TUNORA_COVERAGE_IGNORELIST})
  target_link_options(tunora_options INTERFACE -fsanitize=address,undefined)
endif()

# tunora_untested_tool(TARGET): a tool for developers that no test runs. The
# sanitizer builds are there to run the tests, so they leave it out.
function(tunora_untested_tool target)
  if(TUNORA_SANITIZE OR TUNORA_TSAN)
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

option(TUNORA_PCH "Precompile the standard, Qt, JSON and test headers of each target" ON)

# Unity builds compile a target's sources in batches, one translation unit per
# batch: the Qt, test and standard headers and the inline code they bring are
# parsed and generated once per batch instead of once per file. Off in dev,
# where a changed file should recompile alone and each file is compiled on its
# own, which shows a missing include.
option(TUNORA_UNITY "Compile the libraries and tests in batches of sources (unity build)" OFF)
set(TUNORA_UNITY_BATCH_SIZE 16 CACHE STRING "Sources per translation unit in unity builds")
if(TUNORA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC takes an included source for a header and then reports a class that
  # uses a type of the source's anonymous namespace; that is right in a source.
  target_compile_options(tunora_options INTERFACE -Wno-subobject-linkage)
endif()

# tunora_unity(TARGET): batches TARGET's sources when TUNORA_UNITY is on.
function(tunora_unity target)
  if(TUNORA_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TUNORA_UNITY_BATCH_SIZE})
  endif()
endfunction()

# True when TARGET uses DEPENDENCY: links it itself, or through what the
# libraries it links pass on to their users.
function(tunora_uses target dependency result)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen "")
  while(pending)
    list(POP_FRONT pending current)
    if(current STREQUAL dependency)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(TARGET ${current} AND NOT current IN_LIST seen)
      list(APPEND seen ${current})
      get_target_property(passed_on ${current} INTERFACE_LINK_LIBRARIES)
      if(passed_on)
        list(APPEND pending ${passed_on})
      endif()
    endif()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# tunora_precompile(TARGET [HEADERS...])
# Precompiles the shared headers, JSON where the target uses it, and HEADERS.
# A header set costs about as much to precompile as three sources to compile,
# so only targets with many translation units get one; test sources spend their
# time in code generation more than in parsing headers, and gain little. In a
# unity build a batch is one unit, which leaves too few units to pay for it.
set(TUNORA_PCH_MIN_UNITS 10)
function(tunora_precompile target)
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(LENGTH sources units)
  get_target_property(unity ${target} UNITY_BUILD)
  if(unity)
    get_target_property(batch ${target} UNITY_BUILD_BATCH_SIZE)
    math(EXPR units "(${units} + ${batch} - 1) / ${batch}")
  endif()
  if(NOT TUNORA_PCH OR units LESS TUNORA_PCH_MIN_UNITS)
    return()
  endif()
  set(headers ${PROJECT_SOURCE_DIR}/cmake/precompiled/Common.h ${ARGN})
  tunora_uses(${target} nlohmann_json::nlohmann_json uses_json)
  get_target_property(no_json ${target} TUNORA_NO_JSON)
  if(uses_json AND NOT no_json)
    list(APPEND headers <nlohmann/json.hpp>)
  endif()
  target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

# Folders whose headers TARGET may include because it links their library:
# directly, or through what the libraries it links pass on to their users.
function(tunora_linked_folders target result)
  get_target_property(pending ${target} LINK_LIBRARIES)
  set(seen "")
  set(folders "")
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current} OR current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    get_target_property(own ${current} TUNORA_FOLDERS)
    if(own)
      list(APPEND folders ${own})
    endif()
    get_target_property(passed_on ${current} INTERFACE_LINK_LIBRARIES)
    if(passed_on)
      list(APPEND pending ${passed_on})
    endif()
  endwhile()
  set(${result} ${folders} PARENT_SCOPE)
endfunction()

# tunora_fence(TARGET): the build of TARGET stops when a file of its folders
# (TUNORA_FOLDERS, the top layer first) includes a header of src/, server/ or
# tests/ from anywhere but its own folder, the folders listed after it, the
# folders of the libraries it links, and the folders in its TUNORA_FENCE_ALSO.
# Set up at the end of the calling folder, once every link is known; checked
# again whenever a file of the folder changes.
function(tunora_fence target)
  cmake_language(EVAL CODE "cmake_language(DEFER CALL tunora_fence_now [[${target}]])")
endfunction()

function(tunora_fence_now target)
  set(script ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake)
  set(fenced ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/server ${PROJECT_SOURCE_DIR}/tests)
  list(JOIN fenced "|" fenced_arg)
  set(roots "$<JOIN:$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>,|>")
  get_target_property(own ${target} TUNORA_FOLDERS)
  tunora_linked_folders(${target} linked)
  get_target_property(also ${target} TUNORA_FENCE_ALSO)
  if(NOT also)
    set(also "")
  endif()
  set(layers ${own})
  set(stamps "")
  foreach(folder IN LISTS own)
    file(GLOB files CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.h)
    set(allowed ${layers} ${linked} ${also})
    list(POP_FRONT layers)
    list(JOIN files "|" file_arg)
    list(JOIN allowed "|" allowed_arg)
    string(MD5 folder_key "${folder}")
    set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_${folder_key}_includes.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DNAME=${folder} -DFILES=${file_arg} -DALLOWED=${allowed_arg}
        -DFENCED=${fenced_arg} -DROOTS=${roots} -DSTAMP=${stamp} -P ${script}
      DEPENDS ${files} ${script}
      COMMENT "Checking what ${folder} includes" VERBATIM)
    list(APPEND stamps ${stamp})
  endforeach()
  add_custom_target(${target}_includes DEPENDS ${stamps})
  add_dependencies(${target} ${target}_includes)
endfunction()

# tunora_library(NAME DIRS dir... [PUBLIC deps...] [PRIVATE deps...] [NO_JSON])
# Every .cpp and .h directly inside the listed folders belongs to the library;
# src/ is the include root, so headers are included as "network/QVBaseAPI.h".
# The folders are listed from the top layer down: a folder's files may include
# headers of the folders after it and of the libraries linked, and the build
# stops when one includes any other header of the project (tunora_fence).
# NO_JSON: the library's sources, and every header they include, must not
# include the full JSON header (cmake/no-json stands in for it and stops the
# build); the JSON declarations alone may come in.
# A main.cpp is left out: it belongs to an executable (its includes are
# checked with the folder's).
# A folder with no sources yet gives an interface library, so the tree
# configures while a module is being started.
function(tunora_library name)
  cmake_parse_arguments(ARG "NO_JSON" "" "DIRS;PUBLIC;PRIVATE" ${ARGN})
  set(files "")
  foreach(dir ${ARG_DIRS})
    file(GLOB dir_files CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.qrc)
    list(APPEND files ${dir_files})
  endforeach()
  list(FILTER files EXCLUDE REGEX "/main\\.cpp$")
  set(compiled ${files})
  list(FILTER compiled INCLUDE REGEX "\\.(cpp|qrc)$")
  if(compiled)
    add_library(${name} STATIC ${files})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE tunora_options ${ARG_PRIVATE})
    if(ARG_NO_JSON)
      target_include_directories(${name} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/no-json)
      set_target_properties(${name} PROPERTIES TUNORA_NO_JSON ON)
    endif()
    tunora_unity(${name})
    tunora_precompile(${name})
    set_target_properties(${name} PROPERTIES TUNORA_FOLDERS "${ARG_DIRS}")
    tunora_fence(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
  endif()
endfunction()

# tunora_tests(DIR LIBS...) -> executable FOLDER_tests
# One test executable per test folder: linking dominates the build of small
# test files, so a folder's *_test.cpp files share one executable. Each
# GoogleTest suite runs as its own process under CTest, named FOLDER/SUITE.
function(tunora_tests dir)
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/tests ${dir})
  string(REPLACE "/" "_" folder "${folder}")
  set(target ${folder}_tests)
  add_executable(${target} ${tests})
  target_link_libraries(${target} PRIVATE ${ARGN} tunora_options)
  set_target_properties(${target} PROPERTIES TUNORA_FOLDERS ${dir})
  tunora_fence(${target})
  tunora_unity(${target})
  tunora_precompile(${target} <gtest/gtest.h> <gmock/gmock.h>)
  # A suite's time-out: sanitized builds run several times slower, the
  # service's tests most of all.
  set(timeout 360)
  if(TUNORA_SANITIZE OR TUNORA_TSAN)
    set(timeout 1440)
  endif()
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(TUNORA_SUITES_EXE [==[$<TARGET_FILE:${target}>]==])
set(TUNORA_SUITES_SETTINGS [==[${include_file}]==])
set(TUNORA_SUITES_LABEL ${folder})
set(TUNORA_SUITES_TIMEOUT ${timeout})
include([==[${PROJECT_SOURCE_DIR}/cmake/TunoraSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
