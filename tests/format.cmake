# The formatting bar and the editor state.
sk_add_test(test_kitap_format SOURCES gui/editor/test_kitap_format.cpp GUI)
# The editor component's operations.
sk_add_test(test_richedit SOURCES unit/richedit/test_richedit.cpp GUI)
