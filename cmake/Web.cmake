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
set(XMAS_WEB_URL "" CACHE STRING "The address the site is published at (for the link preview's picture), if known")
set(XMAS_PROJECT_URL "" CACHE STRING "The project's address, linked from the page's controls, if any")
foreach(needed lib/libz.a lib/libopenmpt.a include/zlib.h include/libopenmpt/libopenmpt.h)
  if(NOT EXISTS "${XMAS_WEB_DEPS}/${needed}")
    message(FATAL_ERROR "XMAS_WEB_DEPS (${XMAS_WEB_DEPS}) has no ${needed}: scripts/web builds it")
  endif()
endforeach()
foreach(needed INTRO.DAT BRIMWEL.DAT xmasdemo icons/hicolor/64x64/apps/xmasdemo.png)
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
    -sENVIRONMENT=web,worker
    -sMODULARIZE=1
    -sEXPORT_NAME=createXmasdemo
    -sINVOKE_RUN=0
    -sEXIT_RUNTIME=1
    -sALLOW_MEMORY_GROWTH=1
    -sASYNCIFY=1
    -sASYNCIFY_REMOVE=@${xmas_web_unwound}
    -sEXPORTED_RUNTIME_METHODS=callMain,FS
    -sEXPORTED_FUNCTIONS=_main)
  # The files copied as they are; page.js, index.html and sw.js are finished by
  # WebSite.cmake below.
  set(copied)
  foreach(file ${CMAKE_SOURCE_DIR}/web/audio.js ${CMAKE_SOURCE_DIR}/web/show.js
               ${CMAKE_SOURCE_DIR}/web/shared.js
               ${CMAKE_SOURCE_DIR}/web/manifest.webmanifest
               ${XMAS_WEB_DATA}/INTRO.DAT ${XMAS_WEB_DATA}/BRIMWEL.DAT)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${XMAS_WEB_SITE}/${name}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${XMAS_WEB_SITE}
      COMMAND ${CMAKE_COMMAND} -E copy ${file} ${XMAS_WEB_SITE}/${name}
      DEPENDS ${file}
      VERBATIM)
    list(APPEND copied ${XMAS_WEB_SITE}/${name})
  endforeach()

  # The pictures, from the show's own frames and icons: the title card behind the play
  # button (320 x 200; the page scales it as it does the show), the village as the link
  # preview (4:3 on black, 1200 x 630), and the icons for a home screen, all with sharp
  # pixels. The native program makes the frames as --snapshot does.
  find_program(XMAS_CONVERT convert REQUIRED)
  set(frames ${CMAKE_BINARY_DIR}/frames)
  set(icons ${XMAS_WEB_DATA}/icons/hicolor)
  add_custom_command(OUTPUT ${frames}/title.png ${frames}/village.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${frames}
    COMMAND ${XMAS_WEB_DATA}/xmasdemo --headless --no-sound-card --seed 7 --keys 300,1200
            --data ${XMAS_WEB_DATA} --snapshot 250:${frames}/title.png --snapshot 1100:${frames}/village.png
    DEPENDS ${XMAS_WEB_DATA}/xmasdemo ${XMAS_WEB_DATA}/INTRO.DAT ${XMAS_WEB_DATA}/BRIMWEL.DAT
    COMMENT "The title card and the village for the site"
    VERBATIM)
  add_custom_command(OUTPUT ${XMAS_WEB_SITE}/poster.png ${XMAS_WEB_SITE}/preview.png
                            ${XMAS_WEB_SITE}/icon-32.png ${XMAS_WEB_SITE}/icon-192.png
                            ${XMAS_WEB_SITE}/icon-512.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${XMAS_WEB_SITE}
    COMMAND ${CMAKE_COMMAND} -E copy ${frames}/title.png ${XMAS_WEB_SITE}/poster.png
    COMMAND ${XMAS_CONVERT} ${frames}/village.png -filter point -resize 840x630!
            -background black -gravity center -extent 1200x630 -strip PNG8:${XMAS_WEB_SITE}/preview.png
    COMMAND ${CMAKE_COMMAND} -E copy ${icons}/32x32/apps/xmasdemo.png ${XMAS_WEB_SITE}/icon-32.png
    COMMAND ${XMAS_CONVERT} ${icons}/64x64/apps/xmasdemo.png -filter point -resize 192x192 -strip
            ${XMAS_WEB_SITE}/icon-192.png
    COMMAND ${XMAS_CONVERT} ${icons}/256x256/apps/xmasdemo.png -filter point -resize 512x512 -strip
            ${XMAS_WEB_SITE}/icon-512.png
    DEPENDS ${frames}/title.png ${frames}/village.png ${icons}/32x32/apps/xmasdemo.png
            ${icons}/64x64/apps/xmasdemo.png ${icons}/256x256/apps/xmasdemo.png
    COMMENT "The site's pictures"
    VERBATIM)
  set(pictures poster.png preview.png icon-32.png icon-192.png icon-512.png)
  foreach(name ${pictures})
    list(APPEND copied ${XMAS_WEB_SITE}/${name})
  endforeach()

  # What the service worker keeps: all a visit needs (not the link preview).
  set(kept index.html page.js xmasdemo.js xmasdemo.wasm INTRO.DAT BRIMWEL.DAT audio.js show.js shared.js
           manifest.webmanifest poster.png icon-32.png icon-192.png icon-512.png)
  list(JOIN kept "," kept_arg)
  add_custom_command(OUTPUT ${XMAS_WEB_SITE}/page.js ${XMAS_WEB_SITE}/index.html ${XMAS_WEB_SITE}/sw.js
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR}/web -DSITE=${XMAS_WEB_SITE}
            -DPROJECT_URL=${XMAS_PROJECT_URL} -DPUBLIC_URL=${XMAS_WEB_URL} -DKEPT=${kept_arg}
            -P ${CMAKE_SOURCE_DIR}/cmake/WebSite.cmake
    DEPENDS ${CMAKE_SOURCE_DIR}/cmake/WebSite.cmake ${CMAKE_SOURCE_DIR}/web/page.js
            ${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_SOURCE_DIR}/web/sw.js ${copied} ${target}
    COMMENT "Putting the site together"
    VERBATIM)
  add_custom_target(site ALL DEPENDS ${copied} ${XMAS_WEB_SITE}/page.js ${XMAS_WEB_SITE}/index.html
                                     ${XMAS_WEB_SITE}/sw.js ${target})
endfunction()
