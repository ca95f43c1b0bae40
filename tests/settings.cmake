# The view settings file, the settings dialog with its password page, the
# About box and the web links.
sk_add_test(test_view_settings SOURCES gui/app/test_view_settings.cpp GUI)
sk_add_test(test_ayar SOURCES gui/settings/test_ayar.cpp GUI)
sk_add_test(test_about SOURCES gui/about/test_about.cpp GUI)
