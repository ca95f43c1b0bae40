# Exporting a big book in every format, and LibreOffice converting the same.
add_executable(bench_export bench_export.cpp)
target_link_libraries(bench_export PRIVATE sk_bigbook)
