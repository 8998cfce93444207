# What `cmake --install` puts under the prefix besides the program: linktool, the data,
# the desktop entry, the icons, the AppStream metadata and the manual pages. The program
# finds its data at the same place relative to its own folder, so the prefix may be
# chosen at install time and the tree may be moved as a whole.
set(XMAS_DATA_DESTINATION ${CMAKE_INSTALL_DATADIR}/xmasdemo)

if(TARGET linktool)
  install(TARGETS linktool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${CMAKE_BINARY_DIR}/INTRO.DAT ${CMAKE_BINARY_DIR}/BRIMWEL.DAT
        DESTINATION ${XMAS_DATA_DESTINATION})
install(FILES ${CMAKE_SOURCE_DIR}/dist/xmasdemo.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/xmasdemo.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icons: the village's tree, cut from the sprite sheet, at every size of the
# hicolor theme.
set(XMAS_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_root ${CMAKE_BINARY_DIR}/icons/hicolor)
set(icon_files)
foreach(size ${XMAS_ICON_SIZES})
  list(APPEND icon_files ${icon_root}/${size}x${size}/apps/xmasdemo.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND iconart ${CMAKE_BINARY_DIR}/assets/ANIM1.PCX ${icon_root}
  DEPENDS iconart ${CMAKE_BINARY_DIR}/assets/ANIM1.PCX
  COMMENT "Drawing the icons"
  VERBATIM)
add_custom_target(xmas_icons ALL DEPENDS ${icon_files})
add_dependencies(xmas_icons xmas_data)
foreach(size ${XMAS_ICON_SIZES})
  install(FILES ${icon_root}/${size}x${size}/apps/xmasdemo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The window carries the same icon, built into the program.
set(window_icon ${CMAKE_BINARY_DIR}/generated/platform/host/WindowIcon.h)
add_custom_command(
  OUTPUT ${window_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/platform/host
  COMMAND iconart --header ${window_icon} ${CMAKE_BINARY_DIR}/assets/ANIM1.PCX
  DEPENDS iconart ${CMAKE_BINARY_DIR}/assets/ANIM1.PCX
  COMMENT "Drawing the window's icon"
  VERBATIM)
add_custom_target(xmas_window_icon DEPENDS ${window_icon})
add_dependencies(xmas_window_icon xmas_data)
add_dependencies(xmas_host xmas_window_icon)
target_include_directories(xmas_host PRIVATE ${CMAKE_BINARY_DIR}/generated)

# The manual pages, compressed as Debian keeps them.
set(manual_files)
foreach(page xmasdemo.6 linktool.1)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  configure_file(${CMAKE_SOURCE_DIR}/dist/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
    COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_BINARY_DIR}/man/${page} -DOUT=${CMAKE_BINARY_DIR}/man/${page}.gz
            -P ${CMAKE_SOURCE_DIR}/cmake/Gzip.cmake
    DEPENDS ${CMAKE_BINARY_DIR}/man/${page} ${CMAKE_SOURCE_DIR}/cmake/Gzip.cmake
    COMMENT "Compressing the manual page ${page}"
    VERBATIM)
  list(APPEND manual_files ${CMAKE_BINARY_DIR}/man/${page}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(xmas_manuals ALL DEPENDS ${manual_files})

# The tests install the tree and build the package: all of it is made before them.
set_property(GLOBAL APPEND PROPERTY XMAS_TEST_DEPENDS linktool xmas_data xmas_icons xmas_manuals)

# The installed program looks for its data relative to its own folder first, and then
# where the configured prefix would have put it.
file(RELATIVE_PATH data_from_program ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/xmasdemo)
target_compile_definitions(xmas_host PRIVATE XMAS_DATA_FROM_PROGRAM="${data_from_program}")

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
