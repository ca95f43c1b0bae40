/*
 * Generates books for the benchmarks: a folder with an ini file holding the database password, and
 * a database of made-up RTF pages. makeBook picks one of two writer classes by the plan, and
 * writePages drives either of them through the same calls, addPage for each page and then finish
 * once. All random choices come from one generator with a fixed seed, passed down by reference, so
 * the same plan gives the same pages. An added or dropped draw therefore changes everything
 * generated after it.
 */
#include "bigbook.h"

#include "data/bookwriter.h"
#include "data/sqlite.h"
#include "platform/error.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <sqlcipher/sqlite3.h>

#include <algorithm>
#include <memory>

namespace bench {

namespace {

// Letters outside ASCII are RTF hex escapes in the code page that page() declares in its header,
// so the words go into the text unconverted.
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
        // The blank ends the control word; without it the letters that follow would be read as
        // part of its name.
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

QByteArray page(QRandomGenerator& random, int number, int target) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254\\deff0\\deflang1055{\\fonttbl{\\f0\\fswiss"
                     "\\fcharset162 Arial;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
                     "{\\colortbl ;\\red192\\green0\\blue0;}\r\n\\viewkind4\\uc1\\pard\\qc\\b\\f0"
                     "\\fs28 Sayfa " +
                     QByteArray::number(number) + "\\b0\\fs20\\par\r\n";
    while (rtf.size() < target) {
        // Short pages get short paragraphs (a word with its markup is about 8 bytes).
        const int words = int(std::clamp<qsizetype>((target - rtf.size()) / 8, 2, 60));
        // With 400 bytes left, 400 / 8 gives a plain paragraph of 50 words; from 480 bytes on the
        // count is capped at 60, and one paragraph in four is a bullet. The last paragraph may
        // overshoot the target.
        if (words < 60) {
            rtf += "\\pard " + paragraph(random, words) + "\\par\r\n";
        } else if (random.bounded(4) == 0) {
            rtf += "{\\pntext\\f1\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'B7}}"
                   "\\fi-200\\li200 ";
            // The closing \pard drops the bullet and its indent, since a bullet does not begin
            // with a \pard of its own.
            rtf += paragraph(random, 8) + "\\par\r\n\\pard ";
        } else {
            rtf += "\\pard\\qj\\fi284 " + paragraph(random, 60) + "\\par\r\n";
        }
    }
    return rtf + "}\r\n";
}

// Writes only what a book needs: the table with its three columns, in one
// transaction. Other tools write books like this.
class PlainWriter {
public:
    PlainWriter(const QString& fileName, const QString& password) {
        QFile::remove(fileName);
        sqlite3* db = nullptr;
        const QByteArray path = fileName.toUtf8();
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_close(db);
        if (m_db.open(fileName) != SQLITE_OK)
            throw platform::Error(QStringLiteral("%1 açılamadı.").arg(fileName));
        // The key must be set before the first statement touches the file, or SQLCipher would not
        // encrypt it.
        m_db.key(password.toUtf8());
        m_db.exec("CREATE TABLE Sarmalkent (Konu TEXT, Altkonu TEXT, Aciklama BLOB)");
        m_db.exec("BEGIN");
        m_insert = std::make_unique<data::SqliteStatement>(
            m_db, "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES (?, ?, ?)");
    }
    void addPage(const QString& konu, const QString& altkonu, const QByteArray& aciklama) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        m_insert->reset();
        m_insert->bind(1, konu);
        m_insert->bind(2, altkonu);
        m_insert->bind(3, aciklama);
        m_insert->step();
    }
    void finish() {
        // The statement must be finalized before its connection closes. No addPage may follow, as
        // m_insert is now null.
        m_insert.reset();
        m_db.exec("COMMIT");
        m_db.close();
    }

private:
    // Declared before m_insert so that it is destroyed after the statement that uses it.
    data::SqliteDb m_db;
    std::unique_ptr<data::SqliteStatement> m_insert;
};

template <typename Writer> void writePages(Writer& writer, const BookPlan& plan) {
    QRandomGenerator random(20261216);
    for (int i = 0; i < plan.pages; ++i) {
        // Pages 0 to 49 go to topic 1 and page 50 starts topic 2, so 1000 pages make 20 topics.
        const QString topic = plan.shape == BookShape::OneTopic
                                  ? QStringLiteral("Tek Konu")
                                  : QStringLiteral("Bölüm %1").arg(i / 50 + 1);
        const int target = plan.pageBytes > 0 ? plan.pageBytes : 2000 + random.bounded(10000);
        writer.addPage(topic, QStringLiteral("Alt konu %1").arg(i + 1),
                       page(random, i + 1, target));
    }
    for (int bytes : plan.bigPages)
        writer.addPage(QStringLiteral("Büyük sayfalar"), bigPageName(bytes),
                       page(random, 0, bytes));
    writer.finish();
}

} // namespace

QString bigBookPassword() {
    return QStringLiteral("Uzun;Kitap!");
}

// book_probe builds the same text itself to find the node, so both must change together.
QString bigPageName(int bytes) {
    return QStringLiteral("Sayfa %1").arg(bytes);
}

void makeBook(const QString& folder, const BookPlan& plan) {
    QDir().mkpath(folder);
    QFile ini(QDir(folder).filePath(QStringLiteral("Sarmalkent.ini")));
    if (ini.open(QIODevice::WriteOnly))
        ini.write("[Veritabani]\nSifre=" + bigBookPassword().toUtf8() + "\n");
    const QString file = QDir(folder).filePath(QStringLiteral("Data.mdb"));
    if (plan.namesIndex) {
        data::BookWriter writer(file, bigBookPassword());
        writePages(writer, plan);
    } else {
        PlainWriter writer(file, bigBookPassword());
        writePages(writer, plan);
    }
}

// bench_startup reuses a folder that already has a Data.mdb, so changes to the generated pages
// show there only after that file is deleted.
void makeBigBook(const QString& folder, int pages, BookShape shape) {
    BookPlan plan;
    plan.pages = pages;
    plan.shape = shape;
    makeBook(folder, plan);
}

} // namespace bench
