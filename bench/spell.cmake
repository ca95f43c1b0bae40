# bench_spell: the cost of spell checking per keystroke, the marking of a
# newly shown page, and the dictionary's words per second.
add_executable(bench_spell ${CMAKE_CURRENT_LIST_DIR}/bench_spell.cpp)
target_link_libraries(bench_spell PRIVATE sarmalkent)
