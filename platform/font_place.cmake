# Where the default font, unifont.bin, lies beside the program: decided here
# once for the build tree, the install rules, the packages and the program's
# own search (os_default_font_file, given LECTOV_FONT_FROM_PROGRAM).
#   Windows:    beside lectov.exe, as a Windows program keeps its files
#               (<prefix>/bin/unifont.bin; the zip's folder itself);
#   elsewhere:  <prefix>/share/lectov/unifont.bin, found from <prefix>/bin as
#               ../share/lectov.
# The build tree is laid out as the installed one (programs in bin/), so a
# program run from it finds its font the same way.
#   LECTOV_FONT_SUBDIR        the font's folder below the prefix (or the build tree)
#   LECTOV_FONT_FROM_PROGRAM  the same folder seen from the program's, "" for the same
#   LECTOV_BUILD_FONT         the build tree's font
if(WIN32)
  set(LECTOV_FONT_SUBDIR ${CMAKE_INSTALL_BINDIR})
else()
  set(LECTOV_FONT_SUBDIR ${CMAKE_INSTALL_DATADIR}/lectov)
endif()
file(RELATIVE_PATH LECTOV_FONT_FROM_PROGRAM /prefix/${CMAKE_INSTALL_BINDIR}
     /prefix/${LECTOV_FONT_SUBDIR})
set(LECTOV_BUILD_FONT ${CMAKE_BINARY_DIR}/${LECTOV_FONT_SUBDIR}/unifont.bin)
