# The book file's layout: the upgrade after showing, read-only books, the
# book read while the window is built.
sk_add_test(test_booklayout SOURCES gui/book/test_booklayout.cpp GUI)
