# Inserting text files, pictures and objects into a page.
sk_add_test(test_insert SOURCES gui/editor/test_insert.cpp GUI)
# Resizing pictures: the corner handles and the properties dialog's size.
sk_add_test(test_picturesize SOURCES gui/editor/test_picturesize.cpp GUI)
