# The installed program and its Debian package. Not in the sanitizer build:
# a package is made from the normal build.
if(NOT SK_SANITIZE)
    add_test(NAME test_install
             COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/install/test_install.sh ${CMAKE_BINARY_DIR})
    set_tests_properties(test_install PROPERTIES TIMEOUT 600 ENVIRONMENT "LANG=tr_TR.UTF-8")
endif()
