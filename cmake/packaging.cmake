# A Debian package of the installed program: `cpack -G DEB` in the build folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sarmalkent)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Sarmalkent")
set(CPACK_PACKAGE_CONTACT "Sarmalkent <sarmalkent@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Turkish reader and editor for one book of topics and pages")
set(CPACK_PACKAGE_DESCRIPTION
    "Sarmalkent is a desktop program for reading and writing one book: a tree of\n"
    "topics and subtopics, every subtopic one page of formatted text, kept in one\n"
    "encrypted book file. The user interface is Turkish.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
# Shared libraries are found by dpkg-shlibdeps; Qt's plugins and the fonts
# and translations the program uses are not libraries, so they are named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6svg6, qt6-translations-l10n, fonts-liberation, fonts-dejavu-core")
# QtKeychain's library is named as well: dpkg-shlibdeps only sees what the
# executable was linked to, and the linker leaves out a library that no
# code in the executable calls yet. QtKeychain reaches the desktop's Secret
# Service through libsecret, which it loads only when it runs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}, libqt6keychain1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libsecret-1-0")
# Spell checking uses the Turkish Hunspell dictionary; without it the
# command is off, so the dictionary is recommended, not required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "${CPACK_DEBIAN_PACKAGE_RECOMMENDS}, hunspell-tr")
include(CPack)
