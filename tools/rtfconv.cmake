# rtfconv: the RTF codec on the command line (plain text, RTF, HTML of a page).
add_executable(rtfconv ${CMAKE_CURRENT_LIST_DIR}/rtfconv/main.cpp)
target_link_libraries(rtfconv PRIVATE skrtf)
