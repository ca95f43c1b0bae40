# Spell checking: the dictionary with the Turkish rules, the word scanner,
# and the marks and popup items through the main window.
sk_add_test(test_speller SOURCES unit/spell/test_speller.cpp)
sk_add_test(test_spell SOURCES gui/spell/test_spell.cpp GUI)
target_compile_definitions(test_spell PRIVATE SK_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
