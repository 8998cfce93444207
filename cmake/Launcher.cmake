# On Linux the xmasdemo a user starts is a launcher that links the C library alone: it
# holds back the signals that end the show and becomes the show's own program, which
# goes where the programs that only other programs run go (libexec/xmasdemo, as the
# FHS 3.0 and lintian have it). The build tree
# is laid out as an installation is: build/xmasdemo starts
# build/libexec/xmasdemo/xmasdemo, which finds its data through
# build/share/games/xmasdemo (links to the data the build makes), at the same places
# relative to it as installed. The show's program may still be started by itself.
set(XMAS_INSTALL_PROGRAMDIR "${CMAKE_INSTALL_LIBEXECDIR}/xmasdemo" CACHE STRING
    "Where the show's own program goes, under the prefix (the launcher in the games folder starts it)")
if(IS_ABSOLUTE "${XMAS_INSTALL_PROGRAMDIR}")
  message(FATAL_ERROR "XMAS_INSTALL_PROGRAMDIR '${XMAS_INSTALL_PROGRAMDIR}' must be relative to the prefix, "
                      "so that the tree can be moved")
endif()
# Two programs of one name: they need folders of their own.
get_filename_component(program_dir "${XMAS_INSTALL_PROGRAMDIR}/." ABSOLUTE BASE_DIR /prefix)
get_filename_component(games_dir "${XMAS_INSTALL_GAMESDIR}/." ABSOLUTE BASE_DIR /prefix)
if(XMAS_INSTALL_PROGRAMDIR STREQUAL "" OR program_dir STREQUAL games_dir OR program_dir STREQUAL "/prefix")
  message(FATAL_ERROR "XMAS_INSTALL_PROGRAMDIR '${XMAS_INSTALL_PROGRAMDIR}' must be a folder of its own, "
                      "apart from XMAS_INSTALL_GAMESDIR '${XMAS_INSTALL_GAMESDIR}' and the prefix itself")
endif()
set_target_properties(xmasdemo PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${XMAS_INSTALL_PROGRAMDIR})

# name: the target; folder: where it is built; show: the show's program relative to it.
# It is a few lines that only block signals and exec: no sanitizer (the show's program
# is the one the sanitized builds check), no C++ library, no exceptions.
function(xmas_launcher name folder show)
  add_executable(${name} ${CMAKE_SOURCE_DIR}/app/Launcher.cpp)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME xmasdemo RUNTIME_OUTPUT_DIRECTORY ${folder})
  foreach(property COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(options ${name} ${property})
    if(options)
      list(FILTER options EXCLUDE REGEX "sanitize")
      set_target_properties(${name} PROPERTIES ${property} "${options}")
    endif()
  endforeach()
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables)
  # The C++ runtime and the maths library are left off the program when it uses neither.
  target_link_options(${name} PRIVATE -Wl,--as-needed)
  target_compile_definitions(${name} PRIVATE XMAS_SHOW_FROM_LAUNCHER="${show}")
endfunction()

# The build tree's, and the one that is installed (built apart, under the same name).
xmas_launcher(xmasdemo_launcher ${CMAKE_BINARY_DIR} ${XMAS_INSTALL_PROGRAMDIR}/xmasdemo)
file(RELATIVE_PATH show_from_games ${CMAKE_INSTALL_PREFIX}/${XMAS_INSTALL_GAMESDIR}
     ${CMAKE_INSTALL_PREFIX}/${XMAS_INSTALL_PROGRAMDIR}/xmasdemo)
xmas_launcher(xmasdemo_installed_launcher ${CMAKE_BINARY_DIR}/launcher ${show_from_games})

# The build tree's data folder, as installed, of links to the data files.
set(data_mirror ${CMAKE_BINARY_DIR}/${XMAS_INSTALL_GAMEDATADIR})
set(data_links)
foreach(file INTRO.DAT BRIMWEL.DAT)
  file(RELATIVE_PATH target ${data_mirror} ${CMAKE_BINARY_DIR}/${file})
  add_custom_command(
    OUTPUT ${data_mirror}/${file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${data_mirror}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${target} ${data_mirror}/${file}
    DEPENDS ${CMAKE_BINARY_DIR}/${file}
    COMMENT "Linking ${file} where the show's program looks for it"
    VERBATIM)
  list(APPEND data_links ${data_mirror}/${file})
endforeach()
add_custom_target(xmas_data_links ALL DEPENDS ${data_links})
add_dependencies(xmas_data_links xmas_data)
