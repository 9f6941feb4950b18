# The compiler options every target of WebPix builds with, carried by two INTERFACE targets instead of global
# flags: webpix_options for the program's code, webpix_test_options for tests and benchmarks (the same, except that
# a test may build a QString from a plain string literal).
#
# CI=... in the environment (CI=true in continuous integration) turns every warning into an error.
# -DWEBPIX_SANITIZE=address,undefined builds everything with those sanitizers (a list for -fsanitize=).

set(WEBPIX_SANITIZE "" CACHE STRING "Sanitizers to build with, as for -fsanitize= (e.g. address,undefined)")

add_library(webpix_warnings INTERFACE)
target_compile_options(webpix_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wold-style-cast -Woverloaded-virtual -Wnon-virtual-dtor -Wcast-qual)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "")
    target_compile_options(webpix_warnings INTERFACE -Werror)
endif()
target_compile_definitions(webpix_warnings INTERFACE
    QT_NO_CAST_TO_ASCII
    QT_NO_CAST_FROM_BYTEARRAY
    QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
    QT_USE_QSTRINGBUILDER)
if(WEBPIX_SANITIZE)
    target_compile_options(webpix_warnings INTERFACE -fsanitize=${WEBPIX_SANITIZE} -fno-omit-frame-pointer)
    target_link_options(webpix_warnings INTERFACE -fsanitize=${WEBPIX_SANITIZE})
endif()

add_library(webpix_options INTERFACE)
target_link_libraries(webpix_options INTERFACE webpix_warnings)
target_compile_definitions(webpix_options INTERFACE QT_NO_CAST_FROM_ASCII)

add_library(webpix_test_options INTERFACE)
target_link_libraries(webpix_test_options INTERFACE webpix_warnings)
target_compile_definitions(webpix_test_options INTERFACE QT_RESTRICTED_CAST_FROM_ASCII)
# Tests build contexts and cases from the first fields of a struct and leave the rest at their defaults.
target_compile_options(webpix_test_options INTERFACE -Wno-missing-field-initializers)
