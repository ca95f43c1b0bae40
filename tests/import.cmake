# Converting old books (Jet 4 databases): the test writer of Jet files, the
# converter and its tool, and the offer at start-up.
add_library(sk_jetwriter STATIC support/jetwriter.h support/jetwriter.cpp)
target_include_directories(sk_jetwriter PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_link_libraries(sk_jetwriter PUBLIC Qt6::Core)

sk_add_test(test_jetwriter SOURCES unit/import/test_jetwriter.cpp LIBS sk_jetwriter)
sk_add_test(test_jetimport SOURCES unit/import/test_jetimport.cpp LIBS sk_jetwriter)
add_dependencies(test_jetimport sarmalkent-import)
target_compile_definitions(test_jetimport PRIVATE
    SK_IMPORT_TOOL="$<TARGET_FILE:sarmalkent-import>")
sk_add_test(test_importoffer SOURCES gui/import/test_importoffer.cpp GUI LIBS sk_jetwriter)
