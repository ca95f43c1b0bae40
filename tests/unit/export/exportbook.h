#pragma once

// A small book that holds what every export must carry: Turkish letters,
// hidden text, a footnote, a picture, a table, an embedded object and an
// empty page, with a topic whose pages are not next to each other in the
// file.

#include "testsupport.h"

#include <QList>
#include <QString>

namespace exportbook {

inline const QString turkish = QStringLiteral("ığüşöçİĞÜŞÖÇ");
inline const QString password = QStringLiteral("Dışa;Aktar");

// Text as RTF: ASCII as it is, anything else as \uN?.
inline QByteArray rtfText(const QString& text) {
    QByteArray out;
    for (QChar c : text) {
        if (c.unicode() < 128)
            out += char(c.unicode());
        else
            out += "\\u" + QByteArray::number(c.unicode()) + "?";
    }
    return out;
}

inline QByteArray page(const QByteArray& body) {
    return "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\pard\\f0\\fs20 " +
           body + "\\par}";
}

inline QByteArray pngHex() {
    return testsupport::pngBytes(QSize(6, 4), Qt::blue).toHex();
}

// Topics and pages in the tree's order, as the book below gives them.
inline QStringList treeOrder() {
    return {QStringLiteral("Giriş"),          QStringLiteral("Türkçe ") + turkish,
            QStringLiteral("Resim ve tablo"), QStringLiteral("Son söz"),
            QStringLiteral("Ekler"),          QStringLiteral("Nesne"),
            QStringLiteral("Boş sayfa")};
}

inline QList<testsupport::Page> pages() {
    const QByteArray picture =
        "{\\pict\\pngblip\\picw6\\pich4\\picwgoal900\\pichgoal600 " + pngHex() + "}";
    return {
        {QStringLiteral("Giriş"), QStringLiteral("Türkçe ") + turkish,
         page(rtfText(QStringLiteral("Merhaba ") + turkish + QStringLiteral(" dünya.")) +
              " {\\v GIZLISOZ}ardindan" +
              "\\par Dipnotlu{\\super\\chftn}{\\footnote\\pard\\plain"
              "{\\super\\chftn} Dipnot metni burada.} cumle.")},
        {QStringLiteral("Giriş"), QStringLiteral("Resim ve tablo"),
         page("Resim: " + picture +
              "\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl Hucre bir\\cell Hucre iki\\cell\\row"
              "\\pard Tablonun sonu")},
        {QStringLiteral("Ekler"), QStringLiteral("Nesne"),
         page(
             "Nesne: {\\object\\objemb{\\*\\objclass Paint.Picture}\\objw600\\objh450{\\*\\objdata "
             "0105000002000000}{\\result " +
             picture + "}} sonrasi")},
        {QStringLiteral("Ekler"), QStringLiteral("Boş sayfa"), QByteArray()},
        {QStringLiteral("Giriş"), QStringLiteral("Son söz"),
         page(rtfText(QStringLiteral("Kitabın son sözü.")))},
    };
}

// The page texts each export must show, in the tree's order.
inline QStringList pageTexts() {
    return {QStringLiteral("Merhaba ") + turkish + QStringLiteral(" dünya."),
            QStringLiteral("Dipnot metni burada."),
            QStringLiteral("Hucre bir"),
            QStringLiteral("Hucre iki"),
            QStringLiteral("Tablonun sonu"),
            QStringLiteral("Kitabın son sözü."),
            QStringLiteral("sonrasi")};
}

} // namespace exportbook
