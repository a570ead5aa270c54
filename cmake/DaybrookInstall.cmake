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
install(FILES ${PROJECT_SOURCE_DIR}/resources/man/daybrook-report.1
              ${PROJECT_SOURCE_DIR}/resources/man/daybrook-db.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME daybrook)
set(CPACK_PACKAGE_VENDOR "Daybrook")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Procedure log report of a dental practice-management suite")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Daybrook developers <daybrook@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The dependencies come from the libraries the programs link; the suite's own libraries
# are in the package's program folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${CMAKE_BINARY_DIR}/bin)
include(CPack)
