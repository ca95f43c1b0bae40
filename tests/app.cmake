# The main window's frame.
sk_add_test(test_kitap_frame SOURCES gui/app/test_kitap_frame.cpp GUI)
