# Big books side by side with plain Qt: start-up and memory (fresh processes),
# big pages, a topic of 100,000 subtopics, the key derivation (bench_books).
add_executable(bare_probe bare_probe.cpp probeclock.h)
target_link_libraries(bare_probe PRIVATE Qt6::Widgets Qt6::Test)
add_executable(book_probe book_probe.cpp)
target_link_libraries(book_probe PRIVATE sarmalkent Qt6::Test)
add_executable(bench_books bench_books.cpp)
target_link_libraries(bench_books PRIVATE sk_bigbook)
add_dependencies(bench_books bare_probe book_probe startup_probe)
