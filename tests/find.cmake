# Find and replace: the search engine and the main window's Find and
# Replace dialogs.
sk_add_test(test_finder SOURCES unit/richedit/test_finder.cpp GUI)
sk_add_test(test_find SOURCES gui/editor/test_find.cpp GUI)
