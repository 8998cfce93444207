# What `cmake --install` puts under the prefix: the program in games/ as Debian keeps its
# games (the launcher, which starts the show's own program in libexec/xmasdemo/),
# linktool, the data, the desktop entry, the icons, the AppStream metadata, the manual
# pages and the licence. The launcher finds the show, and the show its data, at the same
# places relative to their own folders, so the prefix may be chosen at install time and
# the tree may be moved as a whole.

# One name for the desktop entry, the icons and the AppStream component. The default is
# a placeholder on a reserved domain: whoever publishes the program sets one of theirs.
set(XMAS_APP_ID "org.example.xmasdemo" CACHE STRING
    "The application id in reverse-DNS form; the desktop entry, the icons and the AppStream metadata take its name")
# The package's maintainer: the Maintainer field and the Debian changelog's signature.
set(XMAS_MAINTAINER "The xmasdemo developers <xmasdemo@example.org>" CACHE STRING
    "The Debian package's maintainer, as: Name <address>")
set(XMAS_RELEASE_DATE "2026-12-22" CACHE STRING "The release date of this version, YYYY-MM-DD")
# Debian's place for games and their static data; a distribution that keeps its games
# among the other programs sets bin and share/xmasdemo. Strings, not paths: CMake would
# make a path given on the command line absolute, against the folder it was run in.
set(XMAS_INSTALL_GAMESDIR "games" CACHE STRING "Where the program goes, under the prefix")
set(XMAS_INSTALL_GAMEDATADIR "${CMAKE_INSTALL_DATADIR}/games/xmasdemo" CACHE STRING
    "Where the show's data goes, under the prefix")

# These become file names, a package field and a mail address: refused early when they
# would not make a valid one.
if(NOT XMAS_APP_ID MATCHES "^[A-Za-z][A-Za-z0-9_]*(\\.[A-Za-z][A-Za-z0-9_]*)+$")
  message(FATAL_ERROR "XMAS_APP_ID '${XMAS_APP_ID}' is not a reverse-DNS id such as org.example.xmasdemo "
                      "(letters, digits and _ in dot-separated parts)")
endif()
if(NOT XMAS_MAINTAINER MATCHES "^[^<>\n]*[^<> \n] <[^<> @\n]+@[^<> @\n]+\\.[^<> @\n]+>$")
  message(FATAL_ERROR "XMAS_MAINTAINER '${XMAS_MAINTAINER}' is not of the form: Name <user@domain.tld>")
endif()
if(XMAS_MAINTAINER MATCHES "@(localhost|localdomain)")
  message(FATAL_ERROR "XMAS_MAINTAINER '${XMAS_MAINTAINER}': a package's maintainer needs an address that takes mail")
endif()
foreach(dir XMAS_INSTALL_GAMESDIR XMAS_INSTALL_GAMEDATADIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} '${${dir}}' must be relative to the prefix, so that the tree can be moved")
  endif()
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/Launcher.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ReleaseDate.cmake)
xmas_release_date_rfc2822(XMAS_RELEASE_DATE_RFC2822 "${XMAS_RELEASE_DATE}")

set(dist_out ${CMAKE_BINARY_DIR}/dist)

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

# The Windows program's icon resource is the same tree (the Windows build takes it
# from here, as it takes the data).
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/icons/xmasdemo.ico
  COMMAND iconart --ico ${CMAKE_BINARY_DIR}/icons/xmasdemo.ico ${CMAKE_BINARY_DIR}/assets/ANIM1.PCX
  DEPENDS iconart ${CMAKE_BINARY_DIR}/assets/ANIM1.PCX
  COMMENT "Drawing the Windows icon"
  VERBATIM)
add_custom_target(xmas_windows_icon ALL DEPENDS ${CMAKE_BINARY_DIR}/icons/xmasdemo.ico)
add_dependencies(xmas_windows_icon xmas_data)

# The window carries the same icon, built into the program: a small library of its own,
# linked into the programs that show a window, so that nothing else waits for the art.
set(window_icon ${CMAKE_BINARY_DIR}/generated/icon/WindowIconArt.h)
add_custom_command(
  OUTPUT ${window_icon}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated/icon
  COMMAND iconart --header ${window_icon} ${CMAKE_BINARY_DIR}/assets/ANIM1.PCX
  DEPENDS iconart ${CMAKE_BINARY_DIR}/assets/ANIM1.PCX
  COMMENT "Drawing the window's icon"
  VERBATIM)
add_library(xmas_window_icon STATIC ${CMAKE_SOURCE_DIR}/platform/backends/WindowIcon.cpp ${window_icon})
target_include_directories(xmas_window_icon PRIVATE ${CMAKE_BINARY_DIR}/generated ${CMAKE_BINARY_DIR}/include/xmas_backends)
# The sprite sheet is drawn in the data build, a folder of its own.
add_dependencies(xmas_window_icon xmas_data)
# After the back ends on the link line: the window back end takes its icon from it.
target_link_libraries(xmasdemo PRIVATE xmas_backends xmas_window_icon)

# The manual pages and the Debian changelog, compressed as Debian keeps them.
set(XMAS_DEB_VERSION ${PROJECT_VERSION}-1)
configure_file(${CMAKE_SOURCE_DIR}/dist/changelog.Debian.in ${dist_out}/changelog.Debian @ONLY)
set(compressed_files)
set(manual_pages)
foreach(page xmasdemo.6 linktool.1)
  configure_file(${CMAKE_SOURCE_DIR}/dist/${page}.in ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND manual_pages ${CMAKE_BINARY_DIR}/man/${page})
endforeach()
foreach(file ${manual_pages} ${dist_out}/changelog.Debian)
  get_filename_component(name ${file} NAME)
  add_custom_command(
    OUTPUT ${file}.gz
    COMMAND ${CMAKE_COMMAND} -DIN=${file} -DOUT=${file}.gz -P ${CMAKE_SOURCE_DIR}/cmake/Gzip.cmake
    DEPENDS ${file} ${CMAKE_SOURCE_DIR}/cmake/Gzip.cmake
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND compressed_files ${file}.gz)
endforeach()
add_custom_target(xmas_manuals ALL DEPENDS ${compressed_files})

# The desktop entry and the AppStream metadata, named after the application id.
set(XMAS_EXEC "@XMAS_EXEC@")   # filled in at install time, where the program lands
configure_file(${CMAKE_SOURCE_DIR}/dist/xmasdemo.desktop.in ${dist_out}/${XMAS_APP_ID}.desktop.in @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/xmasdemo-screensaver.desktop.in ${dist_out}/screensavers/${XMAS_APP_ID}.desktop.in
               @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/dist/xmasdemo.metainfo.xml.in ${dist_out}/${XMAS_APP_ID}.metainfo.xml @ONLY)

# Everything the install copies from the build, made by the short build too
# (scripts/setup --run) and before the tests, which install the tree and build the
# package.
add_custom_target(xmas_install_files DEPENDS xmasdemo xmasdemo_launcher xmasdemo_installed_launcher linktool
                                             xmas_data xmas_data_links xmas_icons xmas_manuals)
set_property(GLOBAL APPEND PROPERTY XMAS_TEST_DEPENDS xmas_install_files)

# The install rules. The first one looks for every file the others copy, so that a build
# that has not made them all stops the install before it has put anything in place.
set(built_files
    $<TARGET_FILE:xmasdemo> $<TARGET_FILE:xmasdemo_installed_launcher> $<TARGET_FILE:linktool>
    ${CMAKE_BINARY_DIR}/INTRO.DAT ${CMAKE_BINARY_DIR}/BRIMWEL.DAT
    ${icon_files} ${compressed_files})
set(quoted_files)
foreach(file ${built_files})
  string(APPEND quoted_files " [[${file}]]")
endforeach()
install(CODE "
  set(missing)
  foreach(file IN ITEMS${quoted_files})
    if(NOT EXISTS \"\${file}\")
      string(APPEND missing \"\\n  \${file}\")
    endif()
  endforeach()
  if(missing)
    message(FATAL_ERROR \"Nothing was installed: the build has not made these yet:\${missing}\\n\"
                        \"Build them first: cmake --build ${CMAKE_BINARY_DIR} --target xmas_install_files\")
  endif()")

# A program, stripped as Debian strips its packages' programs when the install strips
# (cpack, or cmake --install --strip): without the compilers' notes either.
function(xmas_install_program target destination)
  install(TARGETS ${target} RUNTIME DESTINATION ${destination})
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND [[${CMAKE_OBJCOPY}]] --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/$<TARGET_FILE_NAME:${target}>\"
                      RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"objcopy could not strip $<TARGET_FILE_NAME:${target}>\")
      endif()
    endif()")
endfunction()
xmas_install_program(xmasdemo_installed_launcher ${XMAS_INSTALL_GAMESDIR})
xmas_install_program(xmasdemo ${XMAS_INSTALL_PROGRAMDIR})
xmas_install_program(linktool ${CMAKE_INSTALL_BINDIR})

install(FILES ${CMAKE_BINARY_DIR}/INTRO.DAT ${CMAKE_BINARY_DIR}/BRIMWEL.DAT
        DESTINATION ${XMAS_INSTALL_GAMEDATADIR})
foreach(size ${XMAS_ICON_SIZES})
  install(FILES ${icon_root}/${size}x${size}/apps/xmasdemo.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${XMAS_APP_ID}.png)
endforeach()
install(FILES ${dist_out}/${XMAS_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The desktop entry starts the program by its full path, where this install puts it: a
# games folder is not on every user's PATH.
install(CODE "
  set(XMAS_DESKTOP_TEMPLATE [[${dist_out}/${XMAS_APP_ID}.desktop.in]])
  set(XMAS_DESKTOP_DESTINATION [[${CMAKE_INSTALL_DATADIR}/applications/${XMAS_APP_ID}.desktop]])
  set(XMAS_PROGRAM [[${XMAS_INSTALL_GAMESDIR}/xmasdemo]])
  include([[${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cmake]])")
# The screen savers of MATE, Xfce and Cinnamon list the programs they may run from
# applications/screensavers/, and give the one they run its window in
# XSCREENSAVER_WINDOW.
install(CODE "
  set(XMAS_DESKTOP_TEMPLATE [[${dist_out}/screensavers/${XMAS_APP_ID}.desktop.in]])
  set(XMAS_DESKTOP_DESTINATION [[${CMAKE_INSTALL_DATADIR}/applications/screensavers/${XMAS_APP_ID}.desktop]])
  set(XMAS_PROGRAM [[${XMAS_INSTALL_GAMESDIR}/xmasdemo]])
  include([[${CMAKE_CURRENT_LIST_DIR}/DesktopEntry.cmake]])")
install(FILES ${CMAKE_BINARY_DIR}/man/xmasdemo.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/man/linktool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The licences in Debian's machine-readable form, which holds both texts whole, and the
# package's changelog.
install(FILES ${CMAKE_SOURCE_DIR}/dist/copyright ${dist_out}/changelog.Debian.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
# What lintian reports of the package and is so on purpose, each with its reason.
install(FILES ${CMAKE_SOURCE_DIR}/dist/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME xmasdemo)

# The show's installed program looks for its data relative to its own folder first, and
# then where the configured prefix would have put it.
file(RELATIVE_PATH data_from_program ${CMAKE_INSTALL_PREFIX}/${XMAS_INSTALL_PROGRAMDIR}
     ${CMAKE_INSTALL_PREFIX}/${XMAS_INSTALL_GAMEDATADIR})
target_compile_definitions(xmas_host PRIVATE
  XMAS_DATA_FROM_PROGRAM="${data_from_program}"
  XMAS_INSTALLED_DATA="${CMAKE_INSTALL_PREFIX}/${XMAS_INSTALL_GAMEDATADIR}")

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
