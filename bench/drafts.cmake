# bench_drafts: a draft of a 100 KB page, the editor thread's share and the
# writer thread's.
find_package(benchmark REQUIRED)
add_executable(bench_drafts ${CMAKE_CURRENT_LIST_DIR}/bench_drafts.cpp)
target_link_libraries(bench_drafts PRIVATE sarmalkent benchmark::benchmark)
