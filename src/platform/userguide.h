#pragma once

#include <QString>

// The user guide is the sample book installed with the program. The user
// reads (and may write in) a private copy of it, made on first use in the
// user's data folder with the sample's settings file beside it, so that it
// opens with its own password; the installed files are never written.
namespace platform {

// The folder of the installed sample book: <prefix>/share/sarmalkent/
// ornek-kitap beside <prefix>/bin, or, for a build or portable folder, the
// executable's own folder.
QString sampleBookFolder();
// The folder of the user's copy: "kilavuz" in the user's data folder.
QString guideCopyFolder();

// The copy's book file, made first when it is not there yet (the book and
// its settings file, readable by the user only). Throws platform::Error when
// there is no sample to copy or the copy cannot be made.
QString userGuideBook();

// Tests point both folders at their own.
void setGuideFoldersForTests(const QString& sampleFolder, const QString& copyFolder);

} // namespace platform
