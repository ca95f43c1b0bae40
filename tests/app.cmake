# The main window's frame.
sk_add_test(test_kitap_frame SOURCES gui/app/test_kitap_frame.cpp GUI)
# The splash window.
sk_add_test(test_splash SOURCES gui/app/test_splash.cpp GUI)
