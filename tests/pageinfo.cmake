# Page information: the counts, and "Sayfa Bilgisi" with its status panel.
sk_add_test(test_pagecount SOURCES unit/editor/test_pagecount.cpp)
sk_add_test(test_pageinfo SOURCES gui/editor/test_pageinfo.cpp GUI)
