# bench_selection: the formatting bar's mirroring for a caret move in pages
# of 100 KB, 1 MB and 10 MB.
find_package(benchmark REQUIRED)
add_executable(bench_selection ${CMAKE_CURRENT_LIST_DIR}/bench_selection.cpp)
target_link_libraries(bench_selection PRIVATE sarmalkent benchmark::benchmark)
