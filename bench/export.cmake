# Exporting a big book in every format, and LibreOffice converting the same.
add_executable(bench_export bench_export.cpp)
target_link_libraries(bench_export PRIVATE sk_bigbook)
# The program's own memory with the book open comes from the start-up probe.
add_dependencies(bench_export startup_probe)
