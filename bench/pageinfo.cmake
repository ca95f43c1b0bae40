# bench_pageinfo: counting a 10 MB page for the page information, in one go
# and in steps, and the status panel's share of a keystroke.
find_package(benchmark REQUIRED)
add_executable(bench_pageinfo ${CMAKE_CURRENT_LIST_DIR}/bench_pageinfo.cpp)
target_link_libraries(bench_pageinfo PRIVATE sarmalkent benchmark::benchmark)
