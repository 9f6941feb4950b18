# Install rules and the Debian package.
#
# An installed WebPix is the program, its bundled pages, a desktop entry and the icon, its manual page and the bash
# completion of its options (both written at build time, src/manual), and its copyright and changelog; the program
# finds the pages at <prefix>/share/webpix/pages from <prefix>/bin (app/AppSettings.cpp). Nothing else is
# installed: the static libraries, tests and benchmarks stay in the build tree.

set(WEBPIX_RESOURCES_DIR ${PROJECT_SOURCE_DIR}/src/resources)

install(TARGETS webpix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The notes on how the sample pictures were made are for developers, not for the home page. The three pages come
# from the build tree, where their footers carry the version (target webpix_pages).
install(DIRECTORY ${WEBPIX_RESOURCES_DIR}/pages/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/webpix/pages
        REGEX "/samples/README\\.md$" EXCLUDE
        PATTERN "home.html" EXCLUDE PATTERN "help.html" EXCLUDE PATTERN "download.html" EXCLUDE)
install(FILES $<TARGET_FILE_DIR:webpix>/pages/home.html
              $<TARGET_FILE_DIR:webpix>/pages/help.html
              $<TARGET_FILE_DIR:webpix>/pages/download.html
        DESTINATION ${CMAKE_INSTALL_DATADIR}/webpix/pages)

install(FILES ${WEBPIX_RESOURCES_DIR}/webpix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${WEBPIX_RESOURCES_DIR}/webpix.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${WEBPIX_RESOURCES_DIR}/webpix.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)

install(FILES ${PROJECT_BINARY_DIR}/manual/webpix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/manual/webpix DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The copyright file in Debian's machine-readable format, and the changelog compressed as Debian's tools compress it.
set(WEBPIX_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/changelog.Debian.gz)
add_custom_command(
    OUTPUT ${WEBPIX_CHANGELOG_GZ}
    COMMAND ${CMAKE_COMMAND} -E copy ${WEBPIX_CHANGELOG} ${PROJECT_BINARY_DIR}/changelog.Debian
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/changelog.Debian
    DEPENDS ${WEBPIX_CHANGELOG}
    COMMENT "Compressing the changelog"
    VERBATIM)
add_custom_target(webpix_changelog ALL DEPENDS ${WEBPIX_CHANGELOG_GZ})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${WEBPIX_CHANGELOG_GZ}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/webpix)

# Debian package: `cpack -G DEB` in the build folder. Only the settings below differ from CPack's defaults; the
# version is the project's, with the Debian revision of cmake/Release.cmake.
set(WEBPIX_DEFAULT_CONTACT "WebPix developers <webpix@webpix.org>")
set(WEBPIX_PACKAGE_CONTACT "${WEBPIX_DEFAULT_CONTACT}"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")
# Build trees configured before kept an address on localhost in their cache.
if(WEBPIX_PACKAGE_CONTACT STREQUAL "WebPix developers <webpix@localhost>")
    set_property(CACHE WEBPIX_PACKAGE_CONTACT PROPERTY VALUE "${WEBPIX_DEFAULT_CONTACT}")
endif()
# A package's maintainer is someone mail reaches: an address on a host of no mail (localhost, example.org, .invalid,
# .test ...) is refused here rather than in the package.
if(NOT WEBPIX_PACKAGE_CONTACT MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@([^<>@ ]+)>$")
    message(FATAL_ERROR "WEBPIX_PACKAGE_CONTACT is \"${WEBPIX_PACKAGE_CONTACT}\"; the maintainer of the Debian "
                        "package must be given as \"Name <address>\", e.g. "
                        "-DWEBPIX_PACKAGE_CONTACT=\"${WEBPIX_DEFAULT_CONTACT}\"")
endif()
set(WEBPIX_CONTACT_HOST "${CMAKE_MATCH_1}")
if(NOT WEBPIX_CONTACT_HOST MATCHES "\\."
   OR WEBPIX_CONTACT_HOST MATCHES "(^|\\.)(localhost|localdomain|local|invalid|test|example)$"
   OR WEBPIX_CONTACT_HOST MATCHES "(^|\\.)example\\.(com|net|org)$")
    message(FATAL_ERROR "WEBPIX_PACKAGE_CONTACT is \"${WEBPIX_PACKAGE_CONTACT}\": no mail reaches "
                        "${WEBPIX_CONTACT_HOST}. Give the maintainer of the Debian package as \"Name <address>\", e.g. "
                        "-DWEBPIX_PACKAGE_CONTACT=\"${WEBPIX_DEFAULT_CONTACT}\"")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME webpix)
set(CPACK_PACKAGE_VENDOR "WebPix developers")
set(CPACK_PACKAGE_CONTACT "${WEBPIX_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${WEBPIX_PACKAGE_RELEASE})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collects the pictures of a web page")
set(CPACK_PACKAGE_DESCRIPTION
    "WebPix collects the pictures of a web page. Open a page in the built-in
browser, extract every picture larger than a chosen size and see its address
and size, preview the pictures as a gallery, at full size or one by one, prune
the list (a recycle bin gives back what was removed) and save the rest as
numbered files (1.jpg, 2.png, ...) into a dated folder. Batch mode
(webpix --batch) does the same without a window, for scripts.

The user interface is in Chinese. The bundled home, help and download pages are
local files, so the program can be tried offline at once.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The linked libraries come from dpkg-shlibdeps (package dpkg-dev). Debian's symbols file of Qt WebEngine Core also
# names libqt6webenginecore6-bin, which holds QtWebEngineProcess, the program that renders the pages; Qt's xcb and
# offscreen platform plugins ship in libqt6gui6, which shlibdeps names as well. What it cannot see is what the
# program reads at run time: a CJK font for the Chinese texts (the preview pages ask for Noto Sans CJK SC), Qt's
# Chinese translations for the texts of Qt's own dialogs and menus, and Qt's image plugins, which read the pixel sizes
# of WebP and TIFF pictures.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, qt6-translations-l10n, qt6-image-formats-plugins")
# Opening the picture folder after saving goes through xdg-open; without it (or without a file manager) the status
# bar names the folder instead.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# In a Wayland session the program runs natively with the Wayland platform plugin, otherwise through XWayland.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")

include(CPack)
