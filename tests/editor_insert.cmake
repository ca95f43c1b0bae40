# Inserting text files, pictures and objects into a page.
sk_add_test(test_insert SOURCES gui/editor/test_insert.cpp GUI)
