# The book table, the topic tree and the main window's book work.
add_executable(bookposter support/bookposter.cpp)
target_link_libraries(bookposter PRIVATE sarmalkent)

sk_add_test(test_booktable SOURCES unit/book/test_booktable.cpp)
add_dependencies(test_booktable bookposter)
sk_add_test(test_kitap_book SOURCES gui/book/test_kitap_book.cpp GUI)
sk_add_test(test_treefunc SOURCES gui/book/test_treefunc.cpp GUI)
sk_add_test(test_tree_userpath SOURCES gui/book/test_tree_userpath.cpp GUI)
