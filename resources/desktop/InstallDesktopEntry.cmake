# Runs at install time: the desktop entry names the installed program by its path under the prefix
# the install goes to (make install PREFIX=..., or /usr in the Debian package), quoted as desktop
# entries quote an argument.
set(program "${CMAKE_INSTALL_PREFIX}/lib/PelmoraExp/PelmoraExp")
string(REPLACE "\\" "\\\\" quoted "${program}")
foreach(c "\"" "`" "$")
  string(REPLACE "${c}" "\\${c}" quoted "${quoted}")
endforeach()
string(REPLACE "%" "%%" quoted "${quoted}")
# A string value of a desktop entry escapes its backslashes once more.
string(REPLACE "\\" "\\\\" quoted "${quoted}")
set(DESKTOP_EXEC "\"${quoted}\"")
configure_file("${PELMORA_DESKTOP_SOURCE}/example.orvanelabs.PelmoraExp.desktop.in"
  "${PELMORA_DESKTOP_BINARY}/install/example.orvanelabs.PelmoraExp.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
  FILES "${PELMORA_DESKTOP_BINARY}/install/example.orvanelabs.PelmoraExp.desktop")
