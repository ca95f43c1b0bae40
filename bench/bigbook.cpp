#include "bigbook.h"

#include "data/bookwriter.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace bench {

namespace {

const char* const words[] = {"kitap",
                             "sayfa",
                             "konu",
                             "b\\'f6l\\'fcm",
                             "yaz\\'fd",
                             "okuma",
                             "d\\'fczen",
                             "ba\\'fel\\'fdk",
                             "metin",
                             "paragraf",
                             "\\'e7izgi",
                             "renk",
                             "g\\'f6r\\'fcn\\'fcm",
                             "ayar",
                             "arama",
                             "de\\'f0i\\'fe",
                             "resim",
                             "tablo",
                             "dosya",
                             "pencere"};

QByteArray paragraph(QRandomGenerator& random, int words_) {
    QByteArray text;
    for (int i = 0; i < words_; ++i) {
        const char* word = words[random.bounded(int(std::size(words)))];
        const int style = random.bounded(20);
        if (style == 0)
            text += "\\b ";
        else if (style == 1)
            text += "\\i ";
        else if (style == 2)
            text += "\\cf1 ";
        text += word;
        if (style == 0)
            text += "\\b0";
        else if (style == 1)
            text += "\\i0";
        else if (style == 2)
            text += "\\cf0";
        text += ' ';
    }
    return text;
}

QByteArray page(QRandomGenerator& random, int number) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\deflang1055{\\fonttbl{\\f0\\fswiss"
                     "\\fcharset162 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
                     "{\\colortbl ;\\red192\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\qc\\b\\f0"
                     "\\fs28 Sayfa " +
                     QByteArray::number(number) + "\\b0\\fs20\\par\r\n";
    const int target = 2000 + random.bounded(10000);
    while (rtf.size() < target) {
        if (random.bounded(4) == 0) {
            rtf += "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                   "\\fi-200\\li200 ";
            rtf += paragraph(random, 8) + "\\par\r\n\\pard ";
        } else {
            rtf += "\\pard\\qj\\fi284 " + paragraph(random, 60) + "\\par\r\n";
        }
    }
    return rtf + "}\r\n";
}

} // namespace

QString bigBookPassword() {
    return QStringLiteral("Uzun;Kitap!");
}

void makeBigBook(const QString& folder, int pages, BookShape shape) {
    QDir().mkpath(folder);
    QFile ini(QDir(folder).filePath(QStringLiteral("Sarmalkent.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Veritabani]\nSifre=" + bigBookPassword().toUtf8() + "\n");
    QRandomGenerator random(20261216);
    data::BookWriter writer(QDir(folder).filePath(QStringLiteral("Data.mdb")), bigBookPassword());
    for (int i = 0; i < pages; ++i) {
        const QString topic = shape == BookShape::OneTopic
                                  ? QStringLiteral("Tek Konu")
                                  : QStringLiteral("Bölüm %1").arg(i / 50 + 1);
        writer.addPage(topic, QStringLiteral("Alt konu %1").arg(i + 1), page(random, i + 1));
    }
    writer.finish();
}

} // namespace bench
