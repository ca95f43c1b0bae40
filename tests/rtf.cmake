# The RTF codec's tests link the codec alone, so they build and run whatever
# state the rest of the program is in.
set(rtf_test_env "QT_QPA_PLATFORM=offscreen" "LANG=tr_TR.UTF-8" "LC_ALL=tr_TR.UTF-8"
                 "SK_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data")

add_library(rtf_testsupport STATIC
    ${CMAKE_CURRENT_LIST_DIR}/unit/rtf/rtftest.h
    ${CMAKE_CURRENT_LIST_DIR}/unit/rtf/rtftest.cpp)
target_link_libraries(rtf_testsupport PUBLIC skrtf Qt6::Test)
target_compile_definitions(rtf_testsupport PRIVATE SK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")

add_executable(tst_rtf ${CMAKE_CURRENT_LIST_DIR}/unit/rtf/tst_rtf.cpp)
target_link_libraries(tst_rtf PRIVATE rtf_testsupport)
add_test(NAME tst_rtf COMMAND tst_rtf)
set_tests_properties(tst_rtf PROPERTIES ENVIRONMENT "${rtf_test_env}" TIMEOUT 600)

# Against LibreOffice's own RTF import (skipped where LibreOffice is missing).
# Not in the sanitizer build: it measures LibreOffice more than the codec.
if(NOT SK_SANITIZE)
    add_executable(tst_rtf_libreoffice ${CMAKE_CURRENT_LIST_DIR}/unit/rtf/tst_rtf_libreoffice.cpp)
    target_link_libraries(tst_rtf_libreoffice PRIVATE rtf_testsupport)
    add_test(NAME tst_rtf_libreoffice COMMAND tst_rtf_libreoffice)
    set_tests_properties(tst_rtf_libreoffice PROPERTIES ENVIRONMENT "${rtf_test_env}" TIMEOUT 600)
endif()
