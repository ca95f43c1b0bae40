# The export: every format checked by the tools of the side that receives it.
sk_add_test(test_bookexport SOURCES unit/export/test_bookexport.cpp)
# qpdf reads the PDFs back, as a receiving side would.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QPDF REQUIRED IMPORTED_TARGET libqpdf)
target_link_libraries(test_bookexport PRIVATE PkgConfig::QPDF)
# The export from the main window, and the print preview's long page.
sk_add_test(test_export_gui SOURCES gui/export/test_export_gui.cpp GUI)
# "sarmalkent --export" from a script, without a display.
sk_add_test(test_export_cli SOURCES unit/export/test_export_cli.cpp)
add_dependencies(test_export_cli sarmalkent_exe)
target_compile_definitions(test_export_cli PRIVATE SK_PROGRAM="$<TARGET_FILE:sarmalkent_exe>")
