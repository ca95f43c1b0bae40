# A post with and without the page history, and opening a history of 1,000 versions.
find_package(benchmark REQUIRED)
add_executable(bench_history ${CMAKE_CURRENT_LIST_DIR}/bench_history.cpp)
target_link_libraries(bench_history PRIVATE sarmalkent benchmark::benchmark)
