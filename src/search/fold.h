#pragma once

#include <QString>
#include <QStringView>

// What the book's search compares: text folded so that words match the way a
// Turkish writer expects, whatever the system's locale.
namespace search {

// The text folded for the book's search, exactly as long as the text (one
// UTF-16 unit for each), so that a position in the folded text is the same
// position in the original:
// - case folds as the page Find folds it (richedit::foldCase): "I" to "ı",
//   "İ" to "i", so that "i" and "I" stay different letters;
// - with plainLetters, the Turkish letters and the circumflex vowels fold to
//   their plain Latin ones (ç→c, ğ→g, ı→i, ö→o, ş→s, ü→u, â→a, î→i, û→u), so
//   that text typed without Turkish letters finds text with them;
// - every character that is not part of a word becomes a space, so that the
//   words are what stands between spaces.
QString foldForSearch(QStringView text, bool plainLetters);

} // namespace search
