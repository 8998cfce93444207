# The web build: the same layers compiled by emscripten into a page that plays the
# show (scripts/web runs it). libopenmpt and zlib come from scripts/web's own build of
# Debian's source packages, under the same target names the native build finds; there
# is no SDL, only its key names, which the window's key table uses and emscripten's
# headers have. The tools, the data build, the tests and the benchmarks stay native:
# the data files are those the native build made, byte for byte.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "XMAS_WEB builds with emscripten's toolchain file: -DCMAKE_TOOLCHAIN_FILE="
                      "/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake (scripts/web does this)")
endif()

set(XMAS_WEB_DEPS "" CACHE PATH "Where libopenmpt and zlib built for the web are installed (lib/, include/)")
set(XMAS_WEB_DATA "" CACHE PATH "The native build folder that holds INTRO.DAT and BRIMWEL.DAT")
set(XMAS_WEB_SITE "${CMAKE_BINARY_DIR}/site" CACHE PATH "Where the site is put together")
foreach(needed lib/libz.a lib/libopenmpt.a include/zlib.h include/libopenmpt/libopenmpt.h)
  if(NOT EXISTS "${XMAS_WEB_DEPS}/${needed}")
    message(FATAL_ERROR "XMAS_WEB_DEPS (${XMAS_WEB_DEPS}) has no ${needed}: scripts/web builds it")
  endif()
endforeach()
foreach(needed INTRO.DAT BRIMWEL.DAT)
  if(NOT EXISTS "${XMAS_WEB_DATA}/${needed}")
    message(FATAL_ERROR "XMAS_WEB_DATA (${XMAS_WEB_DATA}) has no ${needed}: the native build makes it")
  endif()
endforeach()

add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION "${XMAS_WEB_DEPS}/lib/libz.a"
  INTERFACE_INCLUDE_DIRECTORIES "${XMAS_WEB_DEPS}/include")
add_library(PkgConfig::OPENMPT STATIC IMPORTED)
set_target_properties(PkgConfig::OPENMPT PROPERTIES
  IMPORTED_LOCATION "${XMAS_WEB_DEPS}/lib/libopenmpt.a"
  INTERFACE_INCLUDE_DIRECTORIES "${XMAS_WEB_DEPS}/include"
  # libopenmpt reports its failures with exceptions: catching them must work.
  INTERFACE_LINK_OPTIONS "-fexceptions")
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)

# Asyncify instruments every function that may be on the stack when the show's loop
# waits for the next animation frame. libopenmpt never is (it loads and renders, and
# calls nothing of ours that waits): leaving it out makes the program much smaller.
set(xmas_web_unwound ${CMAKE_BINARY_DIR}/asyncify-remove.txt)
file(WRITE ${xmas_web_unwound} "OpenMPT::*\nopenmpt::*\nopenmpt_*\nmpt::*\n")

# The program as xmasdemo.js and xmasdemo.wasm, beside the page and the data.
function(xmas_web_site target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${XMAS_WEB_SITE})
  target_link_options(${target} PRIVATE
    -sENVIRONMENT=web
    -sMODULARIZE=1
    -sEXPORT_NAME=createXmasdemo
    -sINVOKE_RUN=0
    -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1
    -sASYNCIFY=1
    -sASYNCIFY_REMOVE=@${xmas_web_unwound}
    -sEXPORTED_RUNTIME_METHODS=callMain,FS
    -sEXPORTED_FUNCTIONS=_main)
  set(copied)
  foreach(file ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/page.js
               ${XMAS_WEB_DATA}/INTRO.DAT ${XMAS_WEB_DATA}/BRIMWEL.DAT)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${XMAS_WEB_SITE}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${XMAS_WEB_SITE}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${XMAS_WEB_SITE}/${name}
      DEPENDS ${file}
      VERBATIM)
    list(APPEND copied ${XMAS_WEB_SITE}/${name})
  endforeach()
  add_custom_target(site ALL DEPENDS ${copied} ${target})
endfunction()
