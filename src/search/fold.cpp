#include "search/fold.h"

#include "richedit/finder.h"

namespace search {

namespace {

// The plain Latin letter for a folded (lower-case) Turkish or circumflexed
// letter; the character itself for any other.
char16_t plainLetter(char16_t c) {
    switch (c) {
    case u'ç':
        return u'c';
    case u'ğ':
        return u'g';
    case u'ı':
        return u'i';
    case u'ö':
        return u'o';
    case u'ş':
        return u's';
    case u'ü':
        return u'u';
    case u'â':
        return u'a';
    case u'î':
        return u'i';
    case u'û':
        return u'u';
    default:
        return c;
    }
}

} // namespace

QString foldForSearch(QStringView text, bool plainLetters) {
    QString folded = richedit::foldCase(text);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = out[i];
        if (c < 0x80) {
            // The common case without a table look-up.
            if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')))
                out[i] = u' ';
            continue;
        }
        if (QChar::isSurrogate(c)) {
            // A pair stays as it is when it is a word character, else both
            // halves become spaces.
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(out[i + 1])) {
                if (!richedit::isWordCharacter(QChar::surrogateToUcs4(c, out[i + 1]))) {
                    out[i] = u' ';
                    out[i + 1] = u' ';
                }
                ++i;
            } else {
                out[i] = u' ';
            }
            continue;
        }
        if (!richedit::isWordCharacter(c)) {
            out[i] = u' ';
            continue;
        }
        if (plainLetters)
            out[i] = plainLetter(c);
    }
    return folded;
}

} // namespace search
