# Install rules and the Debian package.
#
# An installed WebPix is the program, its bundled pages, a desktop entry and the icon; the program finds the pages
# at <prefix>/share/webpix/pages from <prefix>/bin (app/AppSettings.cpp). Nothing else is installed: the static
# libraries, tests and benchmarks stay in the build tree.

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

# Debian package: `cpack -G DEB` in the build folder. Only the settings below differ from CPack's defaults; the
# version is the project's.
set(WEBPIX_PACKAGE_CONTACT "WebPix developers <webpix@localhost>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME webpix)
set(CPACK_PACKAGE_VENDOR "WebPix developers")
set(CPACK_PACKAGE_CONTACT "${WEBPIX_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collects the pictures of a web page")
set(CPACK_PACKAGE_DESCRIPTION
    "WebPix collects the pictures of a web page. Open a page in the built-in browser,
extract every picture larger than a chosen size and see its address and size,
preview the pictures as a gallery, at full size or one by one, prune the list
(a recycle bin gives back what was removed) and save the rest as numbered files
(1.jpg, 2.png, ...) into a dated folder.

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
