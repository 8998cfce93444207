# The layers' walls, for what the include trees cannot stop: a quoted include that
# climbs out of its folder ("../screen/Screen.h"), one that the compiler finds beside
# the including file instead of in the layer's tree ("backends/Window.h" from
# platform/), and one that names a layer the file's own may not use. Each file's layer
# is the longest folder of the table its path starts with.
#   cmake -DROOT=DIR [-DFILES=a.cpp;b.h] -P IncludeWalls.cmake
# checks the files named (paths under ROOT), or every source and header of the layers;
# any include through a wall is said, with its file and line, and fails the run.

# Layer folder, then the folders it may include from (icon/: the window's generated icon).
set(walls
  "platform/os|platform/os"
  "platform/backends|platform,icon"
  "platform|platform"
  "linkfile|linkfile,platform"
  "screen|screen,linkfile,platform"
  "music|music,platform"
  "demo|demo,screen,music,linkfile,platform"
  "host|host,platform"
  "app|app,demo,host,platform"
  "tools/artkit|tools/artkit,platform/os"
  "tools|tools,linkfile,platform,demo")
# Below a folder its table allows, what a layer may still not use: the machine knows
# nothing of the back ends that drive it.
set(below_walls "platform|platform/backends")
# What a layer may not see even where its table allows the folder: the machine's own
# wiring and its back ends are not the show's, nor is the operating system.
set(show_layers linkfile screen music demo app tools)
set(private_headers platform/BackEnd.h platform/Machine.h platform/OutputStream.h)
set(machine_only platform/os platform/backends)

if(NOT ROOT)
  message(FATAL_ERROR "IncludeWalls.cmake needs -DROOT=the source folder")
endif()
if(NOT FILES)
  set(FILES)
  foreach(folder app demo screen linkfile music platform host tools)
    file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${folder}/*.cpp ${ROOT}/${folder}/*.h)
    list(APPEND FILES ${found})
  endforeach()
endif()

set(breaches)
foreach(file ${FILES})
  set(layer "")
  set(allowed "")
  foreach(wall ${walls})
    string(REPLACE "|" ";" parts "${wall}")
    list(GET parts 0 folder)
    list(GET parts 1 folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${layer}" best)
    if(file MATCHES "^${folder}/" AND length GREATER best)
      set(layer ${folder})
      string(REPLACE "," ";" allowed "${folders}")
    endif()
  endforeach()
  if(layer STREQUAL "")
    continue()
  endif()
  string(REGEX MATCH "^[^/]+" top "${layer}")
  list(FIND show_layers ${top} shown)
  get_filename_component(beside ${ROOT}/${file} DIRECTORY)
  file(STRINGS ${ROOT}/${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    set(why "")
    if(included MATCHES "(^|/)\\.\\.?/")
      set(why "climbs out of its folder")
    elseif(EXISTS ${beside}/${included})
      set(why "is found beside the file, not in its layer's include tree")
    else()
      set(inside FALSE)
      foreach(folder ${allowed})
        if(included MATCHES "^${folder}/")
          set(inside TRUE)
        endif()
      endforeach()
      foreach(wall ${below_walls})
        string(REPLACE "|" ";" parts "${wall}")
        list(GET parts 0 folder)
        list(GET parts 1 barred)
        if(layer STREQUAL folder AND included MATCHES "^${barred}/")
          set(inside FALSE)
        endif()
      endforeach()
      if(NOT inside)
        set(why "is not of a layer ${layer}/ may use")
      elseif(shown GREATER -1)
        list(FIND private_headers ${included} private)
        if(private GREATER -1)
          set(why "is the machine's private header")
        endif()
        foreach(folder ${machine_only})
          # (unless the layer's own row names it: the tools' kit reads and writes files)
          list(FIND allowed ${folder} named)
          if(included MATCHES "^${folder}/" AND named EQUAL -1)
            set(why "is below the machine, not for the show")
          endif()
        endforeach()
      endif()
    endif()
    # A header of the same folder, named bare, is found where it lies.
    if(why STREQUAL "is found beside the file, not in its layer's include tree" AND NOT included MATCHES "/")
      set(why "")
    endif()
    if(NOT why STREQUAL "")
      list(APPEND breaches "${file}:${number}: \"${included}\" ${why}")
    endif()
  endforeach()
endforeach()

if(breaches)
  string(REPLACE ";" "\n  " text "${breaches}")
  message(FATAL_ERROR "includes through the layers' walls:\n  ${text}")
endif()
