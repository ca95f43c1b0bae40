# The view settings file, the settings dialog with its password page, the
# About box and the web links.
sk_add_test(test_view_settings SOURCES gui/app/test_view_settings.cpp GUI)
