# Installation into a prefix (cmake --install) and the Debian package (cpack): the window program,
# kelvara-cli, the program's pictures, its menu entry and icons.
include(GNUInstallDirs)

if(TARGET kelvara)
  install(TARGETS kelvara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/kelvara.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/kelvara-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kelvara.png)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/kelvara.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()
install(TARGETS kelvara-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The pictures are compiled into the program and written into \Salary\Pic at start-up; the copies
# here are for the office that wants to look at or replace them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/pic/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvara/pic)
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/rpt)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/rpt/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvara/rpt)
endif()

set(CPACK_PACKAGE_NAME kelvara)
set(CPACK_PACKAGE_VENDOR "Kelvara")
set(CPACK_PACKAGE_CONTACT "Kelvara developers <kelvara@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Monthly pension payroll of an Educational Service Area Office")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link (Qt, libsodium, libzip, ...) become the package's dependencies.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-thai-tlwg")
set(CPACK_STRIP_FILES ON)
include(CPack)
