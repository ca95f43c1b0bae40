# Page history, deleted pages and daily backups in the book file.
sk_add_test(test_pagehistory SOURCES unit/history/test_pagehistory.cpp)
# Power cuts at random points of a mixed workload under the program's own
# file layers; SK_POWERCUT_RUNS=10000 for the long run.
sk_add_test(test_powercut SOURCES unit/history/test_powercut.cpp)
# History, deleted pages and backups through the main window.
sk_add_test(test_history_window SOURCES gui/history/test_history_window.cpp GUI)
