# The release as the Debian changelog (cmake/debian/changelog) records it. Its newest entry must be of this version:
# the package's version is the project's with the Debian revision WEBPIX_PACKAGE_RELEASE, and the manual page is
# dated by that entry (WEBPIX_RELEASE_DATE, YYYY-MM-DD).
set(WEBPIX_PACKAGE_RELEASE 1)
set(WEBPIX_CHANGELOG ${PROJECT_SOURCE_DIR}/cmake/debian/changelog)

file(STRINGS ${WEBPIX_CHANGELOG} changelog_heads REGEX "^webpix \\(")
list(GET changelog_heads 0 changelog_newest)
string(REGEX MATCH "^webpix \\(([^)]+)\\)" changelog_newest "${changelog_newest}")
set(changelog_version "${CMAKE_MATCH_1}")
if(NOT changelog_version STREQUAL "${PROJECT_VERSION}-${WEBPIX_PACKAGE_RELEASE}")
    message(FATAL_ERROR "The newest entry of ${WEBPIX_CHANGELOG} is of version ${changelog_version}, the project is "
                        "${PROJECT_VERSION}-${WEBPIX_PACKAGE_RELEASE}: add an entry for this version at its top")
endif()

file(STRINGS ${WEBPIX_CHANGELOG} changelog_trailers REGEX "^ -- ")
list(GET changelog_trailers 0 changelog_trailer)
if(NOT changelog_trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    message(FATAL_ERROR "The newest entry of ${WEBPIX_CHANGELOG} has no date as Debian writes it: ${changelog_trailer}")
endif()
set(changelog_day ${CMAKE_MATCH_1})
set(changelog_year ${CMAKE_MATCH_3})
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${CMAKE_MATCH_2} changelog_month)
math(EXPR changelog_month "${changelog_month} + 1" OUTPUT_FORMAT DECIMAL)
if(changelog_month LESS 10)
    set(changelog_month "0${changelog_month}")
endif()
if(changelog_day LESS 10)
    set(changelog_day "0${changelog_day}")
endif()
set(WEBPIX_RELEASE_DATE "${changelog_year}-${changelog_month}-${changelog_day}")
