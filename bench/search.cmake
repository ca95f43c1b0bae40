# The book's search: index build, size, queries and posts on a big book.
add_executable(bench_search ${CMAKE_CURRENT_LIST_DIR}/bench_search.cpp)
target_link_libraries(bench_search PRIVATE sk_bigbook)
