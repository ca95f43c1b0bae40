# Paragraph attributes of the editor and the paragraph settings dialog.
sk_add_test(test_paragraph SOURCES unit/richedit/test_paragraph.cpp GUI)
sk_add_test(test_paragraf SOURCES gui/editor/test_paragraf.cpp GUI)
