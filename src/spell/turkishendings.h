#pragma once

#include <QString>
#include <QStringList>

namespace spell {

// The common endings a Turkish proper name takes after an apostrophe
// ("Sarmalkent'te", "Ankara'ya", "İstanbul'un"), made for the name by
// vowel harmony (its last vowel), the buffer letters after a last vowel and
// d/t, c/ç after a voiceless last letter. Lower case; none for a name
// without vowels (an abbreviation, read letter by letter).
QStringList nameEndings(const QString& name);

// Is the ending (any case) one of the name's endings?
bool isNameEnding(const QString& name, const QString& ending);

} // namespace spell
