# Converting a big old book: a Jet 4 file written by the test writer, converted
# by sarmalkent-import in a child process (time and peak memory).
add_executable(bench_import bench_import.cpp ${CMAKE_SOURCE_DIR}/tests/support/jetwriter.cpp)
target_include_directories(bench_import PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(bench_import PRIVATE Qt6::Core)
add_dependencies(bench_import sarmalkent-import)
target_compile_definitions(bench_import PRIVATE SK_IMPORT_TOOL="$<TARGET_FILE:sarmalkent-import>")
