# The Windows build: the same layers cross-compiled with Debian's mingw-w64 (the
# toolchain file cmake/mingw-w64.cmake) into one static xmasdemo.exe of the GUI
# subsystem. zlib, SDL2 and libopenmpt come from scripts/windows's own build of
# Debian's source packages, under the same target names the native build finds. The
# tools, the data build, the tests and the benchmarks stay native: the data files and
# the icon are those the native build made, byte for byte.
set(XMAS_WINDOWS_DEPS "" CACHE PATH "Where zlib, SDL2 and libopenmpt built for Windows are installed (lib/, include/)")
set(XMAS_WINDOWS_DATA "" CACHE PATH "The native build folder that holds INTRO.DAT, BRIMWEL.DAT and the icons")
foreach(needed lib/libz.a lib/libSDL2.a lib/libopenmpt.a include/zlib.h include/SDL2/SDL.h
               include/libopenmpt/libopenmpt.h)
  if(NOT EXISTS "${XMAS_WINDOWS_DEPS}/${needed}")
    message(FATAL_ERROR "XMAS_WINDOWS_DEPS (${XMAS_WINDOWS_DEPS}) has no ${needed}: scripts/windows builds it")
  endif()
endforeach()
foreach(needed INTRO.DAT BRIMWEL.DAT icons/xmasdemo.ico generated/icon/WindowIconArt.h)
  if(NOT EXISTS "${XMAS_WINDOWS_DATA}/${needed}")
    message(FATAL_ERROR "XMAS_WINDOWS_DATA (${XMAS_WINDOWS_DATA}) has no ${needed}: the native build makes it")
  endif()
endforeach()

# -O2, as the native build has it; GCC 12's -O3 also warns of overlapping copies in
# std::string that cannot happen (-Wrestrict).
string(REPLACE "-O3" "-O2" CMAKE_CXX_FLAGS_RELEASE "${CMAKE_CXX_FLAGS_RELEASE}")
string(REPLACE "-O3" "-O2" CMAKE_C_FLAGS_RELEASE "${CMAKE_C_FLAGS_RELEASE}")

add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION "${XMAS_WINDOWS_DEPS}/lib/libz.a"
  INTERFACE_INCLUDE_DIRECTORIES "${XMAS_WINDOWS_DEPS}/include")
add_library(PkgConfig::OPENMPT STATIC IMPORTED)
set_target_properties(PkgConfig::OPENMPT PROPERTIES
  IMPORTED_LOCATION "${XMAS_WINDOWS_DEPS}/lib/libopenmpt.a"
  INTERFACE_INCLUDE_DIRECTORIES "${XMAS_WINDOWS_DEPS}/include"
  INTERFACE_LINK_LIBRARIES "ole32;rpcrt4")
# SDL's own main is not used: the program's main() is the entry, as on Linux.
add_library(PkgConfig::SDL2 STATIC IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  IMPORTED_LOCATION "${XMAS_WINDOWS_DEPS}/lib/libSDL2.a"
  INTERFACE_INCLUDE_DIRECTORIES "${XMAS_WINDOWS_DEPS}/include;${XMAS_WINDOWS_DEPS}/include/SDL2"
  INTERFACE_COMPILE_DEFINITIONS "SDL_MAIN_HANDLED"
  INTERFACE_LINK_LIBRARIES
    "m;user32;gdi32;winmm;imm32;ole32;oleaut32;version;uuid;advapi32;setupapi;shell32;dinput8")

# The program: static (only system DLLs), stripped, of the GUI subsystem (no console
# window on a double-click; started from a console it writes to that one), carrying
# the tree icon, its version and a manifest.
function(xmas_windows_program target)
  enable_language(RC)
  string(REPLACE "." "," version_commas "${PROJECT_VERSION}.0")
  set(XMAS_RC_VERSION "${PROJECT_VERSION}")
  set(XMAS_RC_VERSION_COMMAS "${version_commas}")
  set(XMAS_RC_ICON "${XMAS_WINDOWS_DATA}/icons/xmasdemo.ico")
  set(XMAS_RC_MANIFEST "${CMAKE_BINARY_DIR}/xmasdemo.manifest")
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/xmasdemo.manifest ${XMAS_RC_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/dist/windows/xmasdemo.rc.in ${CMAKE_BINARY_DIR}/xmasdemo.rc @ONLY)
  set_source_files_properties(${CMAKE_BINARY_DIR}/xmasdemo.rc PROPERTIES
    OBJECT_DEPENDS "${XMAS_WINDOWS_DATA}/icons/xmasdemo.ico;${XMAS_RC_MANIFEST}")
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/xmasdemo.rc)
  # No link time in the header: the same sources give the same .exe.
  target_link_options(${target} PRIVATE -static -mwindows -s -Wl,--no-insert-timestamp)
  # The window's icon as the native build drew it.
  add_library(xmas_window_icon STATIC ${CMAKE_SOURCE_DIR}/platform/backends/WindowIcon.cpp)
  target_include_directories(xmas_window_icon PRIVATE ${XMAS_WINDOWS_DATA}/generated ${CMAKE_BINARY_DIR}/include/xmas_backends)
  # After the back ends on the link line: the window back end takes its icon from it.
  target_link_libraries(${target} PRIVATE xmas_backends xmas_window_icon)
  # The data beside the program, where it looks first after the current folder.
  foreach(name INTRO.DAT BRIMWEL.DAT)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${XMAS_WINDOWS_DATA}/${name} $<TARGET_FILE_DIR:${target}>/${name}
      VERBATIM)
  endforeach()
endfunction()

# The stand-in for ffmpeg.exe that scripts/windows --test records through.
add_executable(xmas_fake_ffmpeg EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/windows/FakeFfmpeg.cpp)
set_target_properties(xmas_fake_ffmpeg PROPERTIES OUTPUT_NAME ffmpeg RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fake)
target_link_options(xmas_fake_ffmpeg PRIVATE -static)

# The operating-system layer's own checks, run under Wine by scripts/windows --test.
add_executable(os_windows_test EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/tests/windows/OsWindowsTest.cpp)
target_link_libraries(os_windows_test PRIVATE xmas_os)
target_link_options(os_windows_test PRIVATE -static)
