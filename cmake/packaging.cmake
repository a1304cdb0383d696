# Installation into a prefix (cmake --install) and the Debian package (cpack -G DEB): the window
# program, kelvara-cli, their manual pages, the program's pictures, its menu entry, icons and
# AppStream metainfo, and the package's documentation (copyright, changelog).
include(GNUInstallDirs)
# Everything is the package kelvara unless it says otherwise; the browser window's WebEngine view
# is the package kelvara-webview (component "webview"), which kelvara recommends.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME main)

# Who answers for the package. Debian wants a real address in "Name <address>"; without this
# setting the source tree's git identity is taken, and the package is built with a warning when
# there is none (lintian then refuses the package).
set(KELVARA_MAINTAINER "" CACHE STRING "The package's maintainer as \"Name <address>\" (default: git's user.name and user.email)")
if(NOT KELVARA_MAINTAINER)
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} config user.name
                  OUTPUT_VARIABLE git_name OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} config user.email
                  OUTPUT_VARIABLE git_email OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(git_name AND git_email)
    set(KELVARA_MAINTAINER "${git_name} <${git_email}>")
  else()
    message(WARNING "No KELVARA_MAINTAINER and no git identity: the package names no maintainer")
    set(KELVARA_MAINTAINER "Kelvara developers <kelvara@localhost>")
  endif()
endif()
string(REGEX REPLACE "^.*<(.*)>.*$" "\\1" KELVARA_MAINTAINER_ADDRESS "${KELVARA_MAINTAINER}")
set(KELVARA_COPYRIGHT "2026-2027 the Kelvara developers" CACHE STRING "The copyright holder named in the package's copyright file")
# No licence has been chosen for the program: the copyright file says so, and the holder grants
# any other.
set(KELVARA_LICENSE "proprietary" CACHE STRING "Short name of the licence (Debian copyright format)")
set(KELVARA_LICENSE_TEXT "No licence to copy, change or pass the program on is granted beyond what the copyright holder grants in writing."
    CACHE STRING "The licence's text for the copyright file")
set(KELVARA_METAINFO_LICENSE "LicenseRef-proprietary" CACHE STRING "The licence as an SPDX expression (AppStream)")
set(KELVARA_DEVELOPER_NAME "the Kelvara developers" CACHE STRING "The developer named in the AppStream metainfo")
# The AppStream component and desktop entry id (reverse domain name).
set(KELVARA_APP_ID "org.kelvara.kelvara" CACHE STRING "AppStream id and desktop file name")
# The release this source is: the changelog, the manual pages and the metainfo show it.
set(KELVARA_RELEASE_DATE "2027-01-04")
set(KELVARA_RELEASE_DATE_RFC2822 "Mon, 04 Jan 2027 00:00:00 +0000")

set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/kelvara)
set(generated ${PROJECT_BINARY_DIR}/packaging)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/copyright.in ${generated}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/debian/changelog.in ${generated}/changelog @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/resources/kelvara.metainfo.xml.in
               ${generated}/${KELVARA_APP_ID}.metainfo.xml @ONLY)

# The manual pages, from the help texts, compressed as Debian wants them (gzip -9n: no name, no
# time stamp, so that two builds give the same bytes).
find_program(GZIP gzip REQUIRED)
set(man_pages ${generated}/kelvara.1.gz ${generated}/kelvara-cli.1.gz)
add_custom_command(
  OUTPUT ${man_pages} ${generated}/changelog.gz
  COMMAND kelvara-manpages ${generated} ${KELVARA_RELEASE_DATE}
  COMMAND ${GZIP} -9nf ${generated}/kelvara.1 ${generated}/kelvara-cli.1
  COMMAND ${GZIP} -9nc ${generated}/changelog > ${generated}/changelog.gz
  DEPENDS kelvara-manpages ${generated}/changelog
  COMMENT "Manual pages of kelvara and kelvara-cli")
add_custom_target(kelvara_package_docs ALL DEPENDS ${man_pages} ${generated}/changelog.gz)

if(TARGET kelvara)
  # The program names its installed desktop entry, by which a desktop shell matches its windows
  # to the entry and its icon.
  target_compile_definitions(kelvara PRIVATE KELVARA_DESKTOP_FILE="${KELVARA_APP_ID}")
  install(TARGETS kelvara RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/kelvara.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${KELVARA_APP_ID}.desktop)
  install(FILES ${generated}/${KELVARA_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The PNGs are drawn from kelvara.svg (the command is in its first comment) and kept transparent.
  foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/kelvara-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME kelvara.png)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/kelvara.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  install(FILES ${generated}/kelvara.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
install(TARGETS kelvara-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${generated}/kelvara-cli.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/copyright ${generated}/changelog.gz DESTINATION ${doc_dir})
# The pictures are compiled into the program and written into \Salary\Pic at start-up; the copies
# here are for the office that wants to look at or replace them.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/pic/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvara/pic)
if(TARGET kelvara_webview)
  # A folder below the program's own: the module is no library of the system's (no ldconfig).
  install(TARGETS kelvara_webview LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/kelvara/plugins
          COMPONENT webview)
  install(FILES ${generated}/copyright ${generated}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kelvara-webview COMPONENT webview)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/resources/rpt)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/resources/rpt/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvara/rpt)
endif()

set(CPACK_PACKAGE_NAME kelvara)
set(CPACK_PACKAGE_VENDOR "Kelvara")
set(CPACK_PACKAGE_CONTACT "${KELVARA_MAINTAINER}")
# Each package's description: its summary on the first line, then the text, which CPack indents;
# an empty line parts paragraphs. (No CPACK_PACKAGE_DESCRIPTION_SUMMARY: CPack would put that one
# summary above both packages' texts.)
set(CPACK_DEBIAN_MAIN_DESCRIPTION
    "monthly pension payroll of an Educational Service Area Office
Kelvara keeps the monthly pension payroll of the retired civil servants whom a
Thai Educational Service Area Office pays. It reads the payment register
downloaded from the government pension website (text or workbook), keeps the
monthly ledger and its item tables in dBase files, loads single items from
creditors' spreadsheets, prints and exports the month's listings and the
creditor form, writes the month as MySQL statements for the office's web site,
and keeps user accounts, office settings and ZIP backups.

The package holds the window program (Qt 6) and kelvara-cli, which runs every
job without a window. Everything the user sees is Thai.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The browser window's Qt WebEngine (about 151 MB installed) is a Recommends, with the system
# browser the default: Debian 12's Qt WebEngine gets no security updates in stable, and the
# window loads the web site's login page from the internet, where the system browser is kept
# patched and holds the office's saved logins. The view is a module the program loads at run time
# when the package kelvara-webview is installed; kelvara itself links none of WebEngine.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_MAIN_PACKAGE_NAME kelvara)
if(TARGET kelvara_webview)
  set(CPACK_COMPONENTS_ALL main webview)
  set(CPACK_DEBIAN_MAIN_PACKAGE_RECOMMENDS kelvara-webview)
  set(CPACK_DEBIAN_WEBVIEW_PACKAGE_NAME kelvara-webview)
  set(CPACK_DEBIAN_WEBVIEW_PACKAGE_DEPENDS "kelvara (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_WEBVIEW_PACKAGE_SECTION misc)
  set(CPACK_DEBIAN_WEBVIEW_DESCRIPTION "Kelvara's own window for the office's web site (Qt WebEngine)
This package holds the page view that Kelvara's browser window shows the
office's web site in, on Qt WebEngine. Without it Kelvara opens the web site
in the system's browser, which is kept up to date with the system.")
else()
  set(CPACK_COMPONENTS_ALL main)
endif()
# The libraries the programs link (Qt, libsodium, libzip, ...) become the package's dependencies.
# Added by hand what is loaded at run time only: the Thai fonts the reports and screens draw with,
# and libthai, which Qt's line breaking opens for Thai (without it lines break between letters).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-thai-tlwg, libthai0")
set(CPACK_STRIP_FILES ON)
include(CPack)
