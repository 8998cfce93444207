# Run by the install: writes the desktop entry with the full path of the program as this
# install puts it, quoted as the desktop entry format asks. Given XMAS_DESKTOP_TEMPLATE
# (the entry with @XMAS_EXEC@ in it), XMAS_DESKTOP_DESTINATION and XMAS_PROGRAM (both
# relative to the prefix).
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(program "${prefix}/${XMAS_PROGRAM}")
if(program MATCHES "[\n\r\t]")
  message(FATAL_ERROR "The install prefix '${prefix}' holds a control character; a desktop entry cannot start a program there")
endif()
if(program MATCHES "^[A-Za-z0-9/._+-]+$")
  set(exec "${program}")
else()
  # Quoted, with \ " ` $ escaped inside the quotes; then, as any value, each \ doubled;
  # and % doubled, which alone starts a field code.
  string(REGEX REPLACE "([\\\\\"`$])" "\\\\\\1" exec "${program}")
  set(exec "\"${exec}\"")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "%" "%%" exec "${exec}")
endif()
file(READ "${XMAS_DESKTOP_TEMPLATE}" entry)
string(REPLACE "@XMAS_EXEC@" "${exec}" entry "${entry}")
set(destination "$ENV{DESTDIR}${prefix}/${XMAS_DESKTOP_DESTINATION}")
message(STATUS "Installing: ${destination}")
file(WRITE "${destination}" "${entry}")
file(CHMOD "${destination}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
