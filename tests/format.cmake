# The formatting bar and the editor state.
sk_add_test(test_kitap_format SOURCES gui/editor/test_kitap_format.cpp GUI)
