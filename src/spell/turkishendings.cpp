#include "spell/turkishendings.h"

#include "spell/turkishcase.h"

namespace spell {

namespace {

// The endings in the usual notation: A is a/e, I is ı/i/u/ü by vowel
// harmony, D is d/t and C is c/ç after a voiced or voiceless letter, and a
// letter in parentheses is written only after a vowel.
const char* const kEndings[] = {"(y)I",  "(y)A",    "DA",     "DAn",    "DAki",   "DAkilAr",
                                "(n)In", "(n)Inki", "(y)lA",  "lAr",    "lArI",   "lArIn",
                                "lArA",  "lArDA",   "lArDAn", "lI",     "lIlAr",  "sIz",
                                "DIr",   "CA",      "(y)DI",  "(y)mIş", "(y)ken", "DAyDI"};

bool isVowel(QChar c) {
    return QStringView(u"aeıioöuü").contains(c);
}

bool isVoiceless(QChar c) {
    return QStringView(u"çfhkpsşt").contains(c);
}

bool isBack(QChar vowel) {
    return QStringView(u"aıou").contains(vowel);
}

bool isRounded(QChar vowel) {
    return QStringView(u"oöuü").contains(vowel);
}

QString make(const char* pattern, QChar lastVowel, QChar lastLetter) {
    QString out;
    const QString p = QString::fromUtf8(pattern);
    for (qsizetype i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        QChar written;
        if (c == u'(') {
            // A buffer letter, only right after a vowel.
            if (isVowel(lastLetter))
                written = p[i + 1];
            i += 2;
        } else if (c == u'A') {
            written = isBack(lastVowel) ? u'a' : u'e';
        } else if (c == u'I') {
            written = isBack(lastVowel) ? (isRounded(lastVowel) ? u'u' : u'ı')
                                        : (isRounded(lastVowel) ? u'ü' : u'i');
        } else if (c == u'D') {
            written = isVoiceless(lastLetter) ? u't' : u'd';
        } else if (c == u'C') {
            written = isVoiceless(lastLetter) ? u'ç' : u'c';
        } else {
            written = c;
        }
        if (written.isNull())
            continue;
        out += written;
        lastLetter = written;
        if (isVowel(written))
            lastVowel = written;
    }
    return out;
}

} // namespace

QStringList nameEndings(const QString& name) {
    const QString lower = turkishLower(name);
    QChar lastVowel;
    for (qsizetype i = lower.size() - 1; i >= 0 && lastVowel.isNull(); --i)
        if (isVowel(lower[i]))
            lastVowel = lower[i];
    if (lastVowel.isNull())
        return {};
    QStringList endings;
    for (const char* pattern : kEndings)
        endings.append(make(pattern, lastVowel, lower.back()));
    return endings;
}

bool isNameEnding(const QString& name, const QString& ending) {
    return !ending.isEmpty() && nameEndings(name).contains(turkishLower(ending));
}

} // namespace spell
