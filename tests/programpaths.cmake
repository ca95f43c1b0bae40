# Where the program finds its book and settings; its command line.
sk_add_test(test_programpaths SOURCES unit/test_programpaths.cpp)
