# Objects in a page: OLE1 package data, their pictures, the RTF round trip;
# the Insert Object and properties dialogs and editing in the desktop's programs.
sk_add_test(test_embeddedobject SOURCES unit/richedit/test_embeddedobject.cpp GUI)
sk_add_test(test_objects SOURCES gui/editor/test_objects.cpp GUI)
