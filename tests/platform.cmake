# The platform layer and the start-up password gate.
sk_add_test(test_profile SOURCES unit/test_profile.cpp)
