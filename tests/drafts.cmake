# Drafts of the page being edited and the choice a conflicting store offers.
sk_add_test(test_draftstore SOURCES unit/drafts/test_draftstore.cpp)
add_executable(drafttyper support/drafttyper.cpp)
target_link_libraries(drafttyper PRIVATE sk_testsupport)
sk_add_test(test_drafts SOURCES gui/drafts/test_drafts.cpp GUI)
add_dependencies(test_drafts drafttyper)
sk_add_test(test_conflict SOURCES gui/drafts/test_conflict.cpp GUI)
