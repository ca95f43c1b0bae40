/*
 * Maps text one QChar at a time, settling the dotted and dotless i pairs by hand before QChar's
 * own locale-free mapping sees them, so the result has as many units as the input.
 */
#include "spell/turkishcase.h"

namespace spell {

QString turkishLower(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'I')
            out += u'ı';
        else if (c == u'İ')
            out += u'i';
        else
            out += c.toLower();
    }
    return out;
}

QString turkishUpper(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'i')
            out += u'İ';
        else if (c == u'ı')
            out += u'I';
        else
            out += c.toUpper();
    }
    return out;
}

QString turkishTitle(const QString& text) {
    if (text.isEmpty())
        return text;
    return turkishUpper(text.left(1)) + turkishLower(text.mid(1));
}

bool isAllUpper(const QString& text) {
    bool letters = false;
    for (const QChar c : text) {
        // Digits and punctuation don't count either way: "TV-2" gives true, while "123" gives
        // false because no letter was seen.
        if (!c.isLetter())
            continue;
        if (c.isLower())
            return false;
        letters = true;
    }
    return letters;
}

} // namespace spell
