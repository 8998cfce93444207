# `cpack -G DEB` in the build folder makes the Debian package of what `cmake --install`
# puts under /usr; its dependencies are the shared libraries the programs link, as
# dpkg-shlibdeps finds them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME xmasdemo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Christmas demo in the spirit of the DOS era")
# The summary is the first line of the package's description, this text the rest.
set(CPACK_PACKAGE_DESCRIPTION
    "A title card fades in under a quiet tune and waits for a key; a group logo
rises out of the dark; then a snowy village at night, with sprite animations,
text scrollers and a passing Santa, until a key fades picture and music out.
320 x 200 with 256 colours at 70 frames a second and four-channel module
music, in a window at the 4:3 shape of a VGA monitor; also headless, frame for
frame the same, for recording.")
set(CPACK_PACKAGE_CONTACT "${XMAS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${XMAS_MAINTAINER}")
# The first packaging of this version, as its Debian changelog says.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The install sees /usr as its prefix and the package's root as DESTDIR, so that what it
# writes (the desktop entry's path to the program) names /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Only what is installed goes in; the source package is not ours to make here.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
