# The book table, the topic tree and the main window's book work.
add_executable(bookposter support/bookposter.cpp)
target_link_libraries(bookposter PRIVATE sarmalkent)

sk_add_test(test_booktable SOURCES unit/book/test_booktable.cpp)
add_dependencies(test_booktable bookposter)
# The same table tests over the engine's own page cipher, the fallback that
# must keep working.
add_test(NAME test_booktable_engine_cipher COMMAND test_booktable)
set_tests_properties(test_booktable_engine_cipher PROPERTIES TIMEOUT 600 ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;LANG=tr_TR.UTF-8;LC_ALL=tr_TR.UTF-8;SK_TEST_DATA=${CMAKE_SOURCE_DIR}/tests/data;SK_TEST_ENGINE_CIPHER=1")
sk_add_test(test_pagecipher SOURCES unit/book/test_pagecipher.cpp)
sk_add_test(test_kitap_book SOURCES gui/book/test_kitap_book.cpp GUI)
sk_add_test(test_treefunc SOURCES gui/book/test_treefunc.cpp GUI)
sk_add_test(test_tree_userpath SOURCES gui/book/test_tree_userpath.cpp GUI)
sk_add_test(test_tree_lazy SOURCES gui/book/test_tree_lazy.cpp GUI)
# The same user paths over a tree filled lazily, as a big book's is.
sk_add_test(test_tree_userpath_lazy SOURCES gui/book/test_tree_userpath.cpp gui/book/lazy_fill.cpp
            GUI)
sk_add_test(test_kitap_book_lazy SOURCES gui/book/test_kitap_book.cpp gui/book/lazy_fill.cpp GUI)
# Storing while another program, the layout upgrade or a full disk holds the
# book back.
sk_add_test(test_busybook SOURCES gui/book/test_busybook.cpp GUI)
add_dependencies(test_busybook bookposter)
# The read-ahead file layer over a file layer that fails or shortens reads.
sk_add_test(test_readahead SOURCES unit/book/test_readahead.cpp)
# The book table's error paths through the window (gives up root at start).
sk_add_test(test_bookerrors SOURCES gui/book/test_bookerrors.cpp GUI)
# The check that a password opens a book, and the empty book "Yeni Kitap" makes.
sk_add_test(test_bookfiles SOURCES unit/book/test_bookfiles.cpp)
