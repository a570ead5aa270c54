# Where an installed Daybrook lives: the programs in the binary folder, the suite's shared
# libraries (netwrapper.dll among them) in one program folder below the library folder, found
# by the programs through a relative run path, so that a staging folder works as /usr does.
include(GNUInstallDirs)
set(DAYBROOK_INSTALL_PROGRAM_FOLDER ${CMAKE_INSTALL_LIBDIR}/daybrook)
file(RELATIVE_PATH DAYBROOK_PROGRAM_FOLDER_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_PREFIX}/${DAYBROOK_INSTALL_PROGRAM_FOLDER})
set(CMAKE_INSTALL_RPATH "$ORIGIN" "$ORIGIN/${DAYBROOK_PROGRAM_FOLDER_FROM_BIN}")
