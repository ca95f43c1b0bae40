# sarmalkent-import: converts an old book (Jet 4 database) into a new book file.
add_executable(sarmalkent-import ${CMAKE_CURRENT_LIST_DIR}/sarmalkent-import/main.cpp)
target_link_libraries(sarmalkent-import PRIVATE sarmalkent)
