# The main window's frame.
sk_add_test(test_kitap_frame SOURCES gui/app/test_kitap_frame.cpp GUI)
# The splash window.
sk_add_test(test_splash SOURCES gui/app/test_splash.cpp GUI)
# Opening a book from the "Dosya" menu, and a start whose book cannot be opened.
sk_add_test(test_kitap_open SOURCES gui/app/test_kitap_open.cpp GUI)
# Books as documents: new, open, recent, close, the start page, the book's
# password, the user guide and one window per book.
sk_add_test(test_books SOURCES gui/app/test_books.cpp GUI)
