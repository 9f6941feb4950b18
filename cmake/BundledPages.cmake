# Puts the bundled pages into DESTINATION: every file of SOURCE as it is, then the three pages with the version in
# their footers filled in (@WEBPIX_VERSION_SHORT@). Run at build time:
#   cmake -DSOURCE=<pages> -DDESTINATION=<dir> -DWEBPIX_VERSION_SHORT=<x.y> -P BundledPages.cmake
foreach(variable SOURCE DESTINATION WEBPIX_VERSION_SHORT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "BundledPages.cmake needs -D${variable}=...")
    endif()
endforeach()

file(COPY ${SOURCE}/ DESTINATION ${DESTINATION} PATTERN "*.html" EXCLUDE)
foreach(page IN ITEMS home.html help.html download.html)
    configure_file(${SOURCE}/${page} ${DESTINATION}/${page} @ONLY)
endforeach()
