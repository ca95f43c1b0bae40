#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace spell {

// One word of a paragraph to check: where it is, and its text as the
// dictionary reads it (typographic apostrophes made plain).
struct Word {
    int start = 0;
    int length = 0;
    QString text;
};

// The words of a paragraph's text that spell checking looks at. Left out:
// web addresses and e-mail addresses (whole), numbers and words with
// digits, and words in capitals of up to four letters (abbreviations).
// Apostrophes and hyphens join letters into one word ("İstanbul'da").
QList<Word> scanWords(QStringView text);

} // namespace spell
