# What `cmake --install` puts where, and the Debian package of it (`cpack -G DEB`).
install(TARGETS daybrook daybrook-report daybrook-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS qlm32 qlmdb32 netwrapper lbrsc_shared
        LIBRARY DESTINATION ${DAYBROOK_INSTALL_PROGRAM_FOLDER}
        NAMELINK_SKIP)
# What is installed runs with its installed run path in the build tree too: the install has
# nothing to rewrite, so the build's run path carries no padding, whose empty entries the
# loader would read as the working directory. In the build tree $ORIGIN is the binary folder,
# which holds the suite's libraries, and the program folder beside it holds netwrapper.dll.
set_target_properties(daybrook daybrook-report daybrook-db qlm32 qlmdb32 netwrapper lbrsc_shared
    PROPERTIES BUILD_WITH_INSTALL_RPATH ON)

set(app_resources ${PROJECT_SOURCE_DIR}/resources/app)
install(FILES ${app_resources}/daybrook.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size 16 24 32 48 64 128)
    install(FILES ${app_resources}/icons/daybrook-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME daybrook.png)
endforeach()
install(FILES ${app_resources}/icons/daybrook.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
# The manual pages and the package's changelog, compressed as Debian has them (gzip -n: no
# name or time in the file, so that a rebuild gives the same bytes).
find_program(GZIP gzip REQUIRED)
set(compressed)
foreach(source man/daybrook.1 man/daybrook-report.1 man/daybrook-db.1 package/changelog)
    get_filename_component(name ${source} NAME)
    set(output ${CMAKE_BINARY_DIR}/compressed/${name}.gz)
    add_custom_command(OUTPUT ${output}
        COMMAND ${GZIP} -9nc ${PROJECT_SOURCE_DIR}/resources/${source} > ${output}
        DEPENDS ${PROJECT_SOURCE_DIR}/resources/${source}
        VERBATIM)
    list(APPEND compressed ${output})
endforeach()
add_custom_target(compressed_documents ALL DEPENDS ${compressed})
install(FILES ${CMAKE_BINARY_DIR}/compressed/daybrook.1.gz
              ${CMAKE_BINARY_DIR}/compressed/daybrook-report.1.gz
              ${CMAKE_BINARY_DIR}/compressed/daybrook-db.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/compressed/changelog.gz
              ${PROJECT_SOURCE_DIR}/resources/package/copyright
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/daybrook)

set(CPACK_PACKAGE_NAME daybrook)
set(CPACK_PACKAGE_VENDOR "Daybrook")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Procedure log report of a dental practice-management suite")
# The extended description under the summary; lines of at most 79 characters.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Daybrook walks the practice's procedure log day by day, \
keeps the records of a
date range, provider range, billing-type range and record kind, looks up their
patients, accounts, codes and insurance, and writes a tab-separated report file
for a spreadsheet. It comes with daybrook-report, the same report without
dialogs, and daybrook-db, the tool that creates, fills and checks practice
databases and manages sign-on users.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(DAYBROOK_PACKAGE_MAINTAINER "Daybrook developers <daybrook@daybrook.example>"
    CACHE STRING "The Maintainer of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${DAYBROOK_PACKAGE_MAINTAINER})
# Shipped stripped; the build tree keeps its symbols.
set(CPACK_STRIP_FILES ON)
# The window program needs a Qt platform plugin to start, which no library it links names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the libraries the programs link; the suite's own libraries
# are in the package's program folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/bin)
include(CPack)
