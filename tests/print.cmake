# The printed page and the print preview.
sk_add_test(test_topicpage SOURCES unit/print/test_topicpage.cpp GUI)
sk_add_test(test_printpreview SOURCES gui/print/test_printpreview.cpp GUI)
