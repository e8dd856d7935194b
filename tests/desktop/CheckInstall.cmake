# Runs `cmake --install` into PREFIX and checks what a desktop needs to list, start and show the
# application: the executable, the desktop entry naming it and its icon, the icon in every size
# of the hicolor theme, and the AppStream metainfo; the two validators must accept the files.
cmake_minimum_required(VERSION 3.25)

function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

foreach(tool DESKTOP_FILE_VALIDATE APPSTREAMCLI)
  if(NOT ${tool} OR NOT EXISTS "${${tool}}")
    fail("${tool} is missing: scripts/bootstrap installs it")
  endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  fail("cmake --install failed:\n${output}")
endif()

set(share "${PREFIX}/${DATADIR}")
set(executable "${PREFIX}/${BINDIR}/cratewright")
set(entry "${share}/applications/${APP_ID}.desktop")
set(metainfo "${share}/metainfo/${APP_ID}.metainfo.xml")
set(drawing "${share}/icons/hicolor/scalable/apps/${APP_ID}.svg")
foreach(file "${executable}" "${entry}" "${metainfo}" "${drawing}")
  if(NOT EXISTS "${file}")
    fail("not installed: ${file}")
  endif()
endforeach()
execute_process(COMMAND test -x "${executable}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  fail("not executable: ${executable}")
endif()

# Each PNG holds an image of its folder's size (PNG's header gives width and height).
foreach(size 16 24 32 48 64 128 256)
  set(png "${share}/icons/hicolor/${size}x${size}/apps/${APP_ID}.png")
  if(NOT EXISTS "${png}")
    fail("not installed: ${png}")
  endif()
  file(READ "${png}" header HEX OFFSET 16 LIMIT 8)
  math(EXPR expected "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING "${expected}" 2 -1 expected)
  string(LENGTH "${expected}" digits)
  math(EXPR padding "8 - ${digits}")
  string(REPEAT "0" ${padding} zeros)
  string(TOLOWER "${zeros}${expected}${zeros}${expected}" expected)
  if(NOT header STREQUAL expected)
    fail("${png} is not a ${size} x ${size} image (header ${header})")
  endif()
endforeach()

# The entry starts the installed executable and shows the installed icon, in the menu's audio
# and video section.
file(STRINGS "${entry}" lines)
foreach(expected "Exec=cratewright" "Icon=${APP_ID}" "Categories=AudioVideo;Audio;" "Name=Cratewright")
  if(NOT expected IN_LIST lines)
    fail("${entry} lacks the line ${expected}")
  endif()
endforeach()

execute_process(COMMAND "${DESKTOP_FILE_VALIDATE}" "${entry}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT output STREQUAL "")
  fail("desktop-file-validate rejects ${entry}:\n${output}")
endif()
# validate-tree also checks that the metainfo's launchable entry and its icon are installed.
execute_process(COMMAND "${APPSTREAMCLI}" validate-tree --no-net "${PREFIX}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  fail("appstreamcli rejects the installed tree:\n${output}")
endif()
execute_process(COMMAND "${APPSTREAMCLI}" validate --no-net "${metainfo}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  fail("appstreamcli rejects ${metainfo}:\n${output}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
