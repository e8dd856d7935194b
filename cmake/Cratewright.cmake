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
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPENDS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
  else()
    # A folder with headers only (or nothing yet) still gives a target to link.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPENDS})
  endif()
endfunction()

# One GoogleTest executable per folder of tests/.
function(cw_test_folder name)
  cmake_parse_arguments(ARG "WIDGETS" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  if(ARG_WIDGETS)
    target_link_libraries(${name} PRIVATE cw_test_main_widgets)
  else()
    target_link_libraries(${name} PRIVATE cw_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE cw_testsupport ${ARG_DEPENDS})
  target_compile_options(${name} PRIVATE -Wall -Wextra)
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
               TIMEOUT 300)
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
