# The platform layer and the start-up password gate.
sk_add_test(test_profile SOURCES unit/test_profile.cpp)
sk_add_test(test_passwordstore SOURCES unit/test_passwordstore.cpp)
sk_add_test(test_getpass SOURCES gui/test_getpass.cpp GUI)
sk_add_test(test_application SOURCES gui/test_application.cpp GUI)
sk_add_test(test_guard SOURCES gui/test_guard.cpp GUI)
sk_add_test(test_wipe SOURCES unit/test_wipe.cpp)
# Remembered book passwords: the desktop's store and the owner-only file.
sk_add_test(test_passwordkeeper SOURCES unit/test_passwordkeeper.cpp)
# One running copy per book.
sk_add_test(test_singleinstance SOURCES unit/test_singleinstance.cpp)
