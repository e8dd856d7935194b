# moc runs only for the targets that declare a class it must see (cw_automoc): on any other
# target AUTOMOC still compiles an empty file, which with a precompiled header is seconds of
# work. moc runs with the project's include folders only (cmake/moc).
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/moc
     CONTENT "#!/bin/sh\nexec '${PROJECT_SOURCE_DIR}/cmake/moc' '$<TARGET_FILE:Qt6::moc>' '${PROJECT_SOURCE_DIR}' '${PROJECT_BINARY_DIR}' \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

function(cw_automoc target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE BASE_DIR ${folder})
    file(STRINGS ${source} declared REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
    if(declared)
      set_target_properties(${target} PROPERTIES AUTOMOC ON AUTOMOC_EXECUTABLE ${PROJECT_BINARY_DIR}/moc)
      return()
    endif()
  endforeach()
endfunction()

# Compiles a target's sources in as few batches of at most `most` files as hold them, all of a
# size: fixed-size batches left a last batch of a file or two, which cost a batch's start-up
# (the precompiled header) for little.
function(cw_unity_batches target sources most)
  list(LENGTH sources count)
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR batches "(${count} + ${most} - 1) / ${most}")
  math(EXPR size "(${count} + ${batches} - 1) / ${batches}")
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${size})
endfunction()

# Each top folder of src/ is one static library made of every source below it, so adding a
# file never means editing a CMakeLists.
function(cw_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  if(compiled)
    add_library(${name} STATIC ${sources})
    cw_automoc(${name})
    # The generated glue (signal bodies, property tables) gains nothing from full optimisation,
    # which took a third of its compile time. The sanitizer build keeps -Og: its instrumented
    # code compiles slower unoptimised.
    get_target_property(automoc ${name} AUTOMOC)
    if(automoc AND NOT CW_SANITIZE)
      set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/mocs_compilation.cpp
                                  PROPERTIES COMPILE_OPTIONS -O1)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
    # Compiled in batches of up to forty-eight files, Qt's headers are parsed and the inline
    # functions and templates a folder shares are generated once per batch: against batches of
    # twenty-four, a third less CPU for the libraries under the sanitizers. File-local names must
    # therefore differ between the files of a library (a file-local overload of another file may
    # otherwise win quietly). GCC warns once a coroutine frame holds a file-local type and its
    # file is in a batch.
    cw_unity_batches(${name} "${compiled}" 48)
    target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    if("Qt6::Widgets" IN_LIST ARG_DEPENDS)
      cw_use_pch(${name} widgets)
    else()
      cw_use_pch(${name} core)
    endif()
  else()
    # A folder with headers only (or nothing yet) still gives a target to link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# One GoogleTest executable per folder of tests/. The sources are compiled as an object library
# so that they can share the tests' precompiled header (CW_PCH), which executables
# (position-independent executables, not position-independent code) could not.
#   ONE_PROCESS        ctest runs the whole program as one entry (tests that start the whole
#                      application), instead of one entry per group of suites.
#   NOT_SANITIZED f... sources left out of the sanitizer build: tests of what a person sees alone
#                      (pictures, text that fits), whose code the other tests run under the
#                      sanitizers. They still run in the normal build.
function(cw_test_folder name)
  cmake_parse_arguments(ARG "WIDGETS;ONE_PROCESS" "" "DEPENDS;NOT_SANITIZED" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(CW_SANITIZE)
    foreach(left_out ${ARG_NOT_SANITIZED})
      list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${left_out})
    endforeach()
  endif()
  if(NOT sources)
    return()
  endif()
  add_library(${name}_objects OBJECT ${sources})
  cw_automoc(${name}_objects)
  # A test folder compiles in as few batches as hold it (up to sixty-four files each): the tests'
  # shared templates and fixtures are generated once per batch instead of once per file, and
  # unoptimised code grows with a batch's size only linearly (a folder of sixty files in one
  # batch took a third less than in three). File-local names must therefore differ between the
  # files of a folder.
  set(compiled ${sources})
  list(FILTER compiled INCLUDE REGEX "\\.cpp$")
  cw_unity_batches(${name}_objects "${compiled}" 64)
  # A fixture in a file's anonymous namespace is fine in that file; GCC warns once the file is
  # included into a batch.
  target_compile_options(${name}_objects PRIVATE -Wno-subobject-linkage)
  if(ARG_WIDGETS)
    set(main cw_test_main_widgets)
    cw_use_pch(${name}_objects tests_widgets)
  else()
    set(main cw_test_main_core)
    cw_use_pch(${name}_objects tests)
  endif()
  target_link_libraries(${name}_objects PUBLIC cw_testsupport ${ARG_DEPENDS})
  cw_test_target(${name}_objects)
  add_executable(${name})
  target_link_libraries(${name} PRIVATE ${name}_objects ${main})
  # A position-independent test program spent up to half a second of each start under the
  # sanitizers relocating its pointers to sanitizer data and faulting in the pages it wrote;
  # at a fixed address the linker has done that. The objects stay position-independent code, as
  # Qt asks, so that Qt's functions keep one address.
  target_link_options(${name} PRIVATE -no-pie)
  # The tests are listed when ctest starts (cmake/TestSuites.cmake), which keeps the build from
  # running every test binary.
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_suites_include.cmake)
  if(ARG_ONE_PROCESS)
    set(one_process ON)
  else()
    set(one_process OFF)
  endif()
  file(GENERATE OUTPUT ${include_file} CONTENT
"set(CW_TEST_NAME [==[${name}]==])
set(CW_TEST_EXECUTABLE [==[$<TARGET_FILE:${name}>]==])
set(CW_TEST_LIST_FILE [==[${CMAKE_CURRENT_BINARY_DIR}/${name}_groups.cmake]==])
set(CW_ONE_PROCESS ${one_process})
set(CW_TESTS_PER_PROCESS 40)
set(CW_TEST_TIMEOUT 600)
include([==[${PROJECT_SOURCE_DIR}/cmake/TestSuites.cmake]==])
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()

# Links a to b whatever kind of target a is.
function(cw_link a b)
  get_target_property(kind ${a} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${a} INTERFACE ${b})
  else()
    target_link_libraries(${a} PUBLIC ${b})
  endif()
endfunction()

# Precompiled headers. Most of a translation unit's time goes into parsing Qt, nlohmann/json and
# GoogleTest, so each of four groups parses them once: the libraries without and with widgets,
# the tests without and with widgets. A group's header is built by a small target of its own and
# reused by every target of the group. GCC takes a precompiled header only where every macro it
# was built with is defined alike, and the headers must be found without it, so a group's target
# links only what every member of the group links (-Winvalid-pch says when one does not). QtTest
# is left out: its headers test a macro that names each test's own build folder.
# Off by default: with every library and test folder compiled in a few large batches, the headers
# are parsed only a few times per target, and building four headers of 160-240 MB and mapping one
# into every compilation (tens of thousands of page faults each) cost more than it saved: a whole
# normal build on two cores took 8 % less CPU without them.
option(CW_PCH "Precompile the heavy library headers" OFF)

# ccache caches a compilation that uses a precompiled header only when allowed to ignore the
# header's macros and time stamps; it still hashes the header's contents.
if(CW_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER
      env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

set(CW_PCH_CORE_HEADERS
  <algorithm> <atomic> <cmath> <cstdint> <functional> <map> <memory> <mutex> <optional>
  <string> <utility> <variant> <vector>
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QMap> <QObject>
  <QPointer> <QSet> <QString> <QStringList> <QTimer> <QVariant> <nlohmann/json.hpp>)
set(CW_PCH_WIDGETS_HEADERS
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFormLayout> <QFrame> <QHBoxLayout>
  <QLabel> <QLineEdit> <QPainter> <QPainterPath> <QPushButton> <QScrollArea> <QVBoxLayout> <QWidget>)
set(CW_PCH_TEST_HEADERS <gtest/gtest.h> <gmock/gmock.h> <QTemporaryDir>)

function(cw_pch_group group)
  cmake_parse_arguments(ARG "" "" "LINKS;HEADERS;OPTIONS" ${ARGN})
  if(NOT CW_PCH)
    return()
  endif()
  set(stub ${PROJECT_BINARY_DIR}/pch/cw_pch_${group}.cpp)
  file(CONFIGURE OUTPUT ${stub} CONTENT "// Builds the group's precompiled header.\n")
  add_library(cw_pch_${group} OBJECT ${stub})
  target_link_libraries(cw_pch_${group} PRIVATE ${ARG_LINKS})
  target_compile_options(cw_pch_${group} PRIVATE -Wall -Wextra ${ARG_OPTIONS})
  target_precompile_headers(cw_pch_${group} PRIVATE ${ARG_HEADERS})
  set_target_properties(cw_pch_${group} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

function(cw_use_pch target group)
  if(CW_PCH)
    target_precompile_headers(${target} REUSE_FROM cw_pch_${group})
    target_compile_options(${target} PRIVATE -Winvalid-pch)
  endif()
endfunction()

# The tests' own code is compiled without optimisation and with line tables only: generating
# optimised code and full debug information for hundreds of test bodies was half of the build's
# time. Under the sanitizers -Og took twice as long as -O0 for them.
set(CW_TEST_OPTIONS -O0 -g1)

# Flags of every target under tests/.
function(cw_test_target target)
  target_compile_options(${target} PRIVATE -Wall -Wextra ${CW_TEST_OPTIONS})
endfunction()

set(cw_pch_test_links GTest::gtest GTest::gmock)
cw_pch_group(core LINKS Qt6::Core nlohmann_json::nlohmann_json HEADERS ${CW_PCH_CORE_HEADERS})
cw_pch_group(widgets LINKS Qt6::Widgets nlohmann_json::nlohmann_json
             HEADERS ${CW_PCH_CORE_HEADERS} ${CW_PCH_WIDGETS_HEADERS})
if(CW_BUILD_TESTS)
  find_package(GTest REQUIRED)
  cw_pch_group(tests LINKS Qt6::Core nlohmann_json::nlohmann_json ${cw_pch_test_links}
               HEADERS ${CW_PCH_CORE_HEADERS} ${CW_PCH_TEST_HEADERS} OPTIONS ${CW_TEST_OPTIONS})
  cw_pch_group(tests_widgets LINKS Qt6::Widgets nlohmann_json::nlohmann_json ${cw_pch_test_links}
               HEADERS ${CW_PCH_CORE_HEADERS} ${CW_PCH_WIDGETS_HEADERS} ${CW_PCH_TEST_HEADERS}
               OPTIONS ${CW_TEST_OPTIONS})
endif()
