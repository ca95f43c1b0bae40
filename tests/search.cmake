# The book's search: folding and queries, the index, and the search panel.
sk_add_test(test_searchindex SOURCES unit/search/test_searchindex.cpp)
sk_add_test(test_searchpanel SOURCES gui/search/test_searchpanel.cpp GUI)
