# Find next through a big page and replace all in a page of many hits.
find_package(benchmark REQUIRED)
add_executable(bench_find ${CMAKE_CURRENT_LIST_DIR}/bench_find.cpp)
target_link_libraries(bench_find PRIVATE sarmalkent benchmark::benchmark)
