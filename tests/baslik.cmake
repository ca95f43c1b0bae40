# The new topic dialog.
sk_add_test(test_baslik SOURCES gui/book/test_baslik.cpp GUI)
