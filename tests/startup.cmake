# The start-up sequence and its password gate.
sk_add_test(test_startup SOURCES gui/app/test_startup.cpp GUI)
