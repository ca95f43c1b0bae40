# bench_rtf: reading and writing throughput of the RTF codec, beside Qt's
# HTML import of the same content.
find_package(benchmark REQUIRED)
add_executable(bench_rtf ${CMAKE_CURRENT_LIST_DIR}/bench_rtf.cpp)
target_link_libraries(bench_rtf PRIVATE skrtf benchmark::benchmark)
