# Toolchain file for the Windows build (scripts/windows): Debian's mingw-w64 compilers
# of the posix thread model. The default x86_64-w64-mingw32-g++ is the win32 model,
# which has no std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(XMAS_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${XMAS_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XMAS_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${XMAS_MINGW}-windres)
set(CMAKE_AR /usr/bin/${XMAS_MINGW}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${XMAS_MINGW}-gcc-ranlib-posix CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/${XMAS_MINGW}-strip CACHE FILEPATH "")

# Headers and libraries only from the cross tree (and the prefixes given on the
# command line); programs such as the data tools come from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${XMAS_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
