// The book's search index: what a query finds (Turkish folding, phrases,
// prefixes, names, text inside tables, notes and hidden text), that the index
// follows other programs' writes, that it is never trusted when made
// elsewhere or damaged, and that no page's words reach the disk in the clear.

#include "data/sqlite.h"
#include "platform/error.h"
#include "search/query.h"
#include "search/searchindex.h"
#include "testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <sqlcipher/sqlite3.h>

using testsupport::Page;
using testsupport::rtfPage;

namespace {

const QString password = QStringLiteral("Arama;Şifre");

QByteArray rtf(const QByteArray& body) {
    return QByteArray("{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0 Arial;}}\\pard ") + body +
           "\\par\n}";
}

QList<Page> matchingPages() {
    return {
        {QStringLiteral("Şehirler"), QStringLiteral("Büyükler"),
         rtfPage(QStringLiteral("İSTANBUL ve IRMAK boyu"))},
        {QStringLiteral("Doğa"), QStringLiteral("Gün"),
         rtfPage(QStringLiteral("ışık, çiçek ve Güneş; âlem"))},
        {QStringLiteral("Harfler"), QStringLiteral("Noktasız"), rtfPage(QStringLiteral("KIRMIZI"))},
        {QStringLiteral("Meyve"), QStringLiteral("Bahçe"),
         rtfPage(QStringLiteral("kırmızı elma, yeşil armut. Kitap'ta yazar."))},
        {QStringLiteral("Tablo"), QStringLiteral("Hücre"),
         rtf("giri\\'fe\\par\\trowd\\cellx2000\\cellx4000\\intbl birinci\\cell "
             "hucrekelimesi\\cell\\row\\pard son")},
        {QStringLiteral("Notlar"), QStringLiteral("Dipnot"),
         rtf("metin{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} dipnotsozu}")},
        {QStringLiteral("Gizli"), QStringLiteral("Metin"),
         rtf("g\\'f6r\\'fcnen {\\v saklisoz} son")},
        {QStringLiteral("Biçim"), QStringLiteral("Kalın"), rtf("ka{\\b l\\u305?n} yaz\\u305?")},
        {QStringLiteral("Resim"), QStringLiteral("Nokta"),
         rtf("resim {\\pict\\pngblip\\picw8\\pich8 " + testsupport::pngBytes().toHex() +
             "} burada")},
        {QStringLiteral("Kalemler"), QStringLiteral("Liste"), rtfPage(QStringLiteral("yazı"))},
        {QStringLiteral("Araçlar"), QStringLiteral("Masa"),
         rtfPage(QStringLiteral("kalemler ve defterler"))},
    };
}

// The topics of the pages found, in the order given.
QStringList topics(const search::Results& results) {
    QStringList list;
    for (const search::Result& result : results.pages)
        list << result.konu;
    return list;
}

search::BookAccess access(const QString& file) {
    return {file, password.toUtf8(), {}};
}

std::unique_ptr<search::SearchIndex> builtIndex(const QString& file) {
    auto index = search::SearchIndex::open(access(file));
    if (!index)
        return nullptr;
    while (index->buildSome(3) > 0) {
    }
    return index;
}

// Writes a page's text with a connection of its own, as another copy of the
// program (or an older one) would.
void writeElsewhere(const QString& file, const char* sql, const QVariant& value = {}) {
    data::SqliteDb db;
    QCOMPARE(db.open(file), SQLITE_OK);
    db.key(password.toUtf8());
    data::SqliteStatement statement(db, sql);
    if (value.isValid())
        statement.bind(1, value);
    statement.step();
}

// Every file under the folder, its bytes.
QList<QPair<QString, QByteArray>> filesUnder(const QString& folder) {
    QList<QPair<QString, QByteArray>> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        files << qMakePair(name, testsupport::fileBytes(name));
    }
    return files;
}

} // namespace

class TestSearchIndex : public QObject {
    Q_OBJECT
    // The book of the matching cases and its index, made once.
    std::unique_ptr<testsupport::Workspace> m_ws;
    std::unique_ptr<search::SearchIndex> m_index;
    // A book where most words are on every page, and its index, made once.
    std::unique_ptr<testsupport::Workspace> m_bigWs;
    std::unique_ptr<search::SearchIndex> m_big;

private Q_SLOTS:
    void matching_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("plainLetters");
        QTest::addColumn<QStringList>("found"); // topics, in the order listed
        const auto row = [](const char* name, const char* query, bool plain,
                            const QStringList& found) {
            QTest::newRow(name) << QString::fromUtf8(query) << plain << found;
        };
        row("dotted capital folds to dotted i", "istanbul", false, {"Şehirler"});
        row("dotless capital folds to dotless i", "ırmak", false, {"Şehirler"});
        row("i never matches I", "kirmizi", false, {});
        row("ı matches I and ı", "kırmızı", false, {"Harfler", "Meyve"});
        row("plain letters find Turkish ones", "isik", true, {"Doğa"});
        row("cedilla", "cicek", true, {"Doğa"});
        row("capitals without dots", "Gunes", true, {"Doğa"});
        row("circumflex", "alem", true, {"Doğa"});
        row("without the option letters differ", "cicek", false, {});
        row("Turkish letters typed still find", "çiçek", true, {"Doğa"});
        row("all words on one page", "kırmızı armut", true, {"Meyve"});
        row("one word missing", "kırmızı portakal", true, {});
        row("phrase in order", "\"kirmizi elma\"", true, {"Meyve"});
        row("phrase out of order", "\"elma kirmizi\"", true, {});
        row("prefix", "armu*", true, {"Meyve"});
        row("prefix is no whole word", "armu", true, {});
        row("word with an apostrophe", "kitap'ta", true, {"Meyve"});
        row("part of a word with an apostrophe", "kitap", true, {"Meyve"});
        row("table cell", "hucrekelimesi", true, {"Tablo"});
        row("footnote", "dipnotsozu", true, {"Notlar"});
        row("hidden text", "saklisoz", true, {"Gizli"});
        row("word split by formatting", "kalın", false, {"Biçim"});
        row("picture bytes are not text", "89504e470d0a1a0a", true, {});
        row("subtopic name", "noktasiz", true, {"Harfler"});
        row("name hit ranks first", "kalemler", true, {"Kalemler", "Araçlar"});
        row("names and text together", "tablo son", true, {"Tablo"});
        row("operators are words", "kırmızı OR portakal", true, {});
        row("empty", "  \" \" ", true, {});
    }

    // The index and a plain reading of every page agree on each case.
    void matching() {
        QFETCH(QString, query);
        QFETCH(bool, plainLetters);
        QFETCH(QStringList, found);
        if (!m_index) {
            m_ws = std::make_unique<testsupport::Workspace>();
            testsupport::makeBook(m_ws->bookPath(), password, matchingPages());
            m_index = builtIndex(m_ws->bookPath());
            QVERIFY(m_index);
            QVERIFY(m_index->complete());
        }
        const search::Query q(query, plainLetters);
        QCOMPARE(topics(m_index->search(q)), found);
        // The first screen, found before anything is counted, is the same.
        QCOMPARE(topics(m_index->firstResults(q, 50)), found);
        data::SqliteDb db;
        QCOMPARE(db.open(m_ws->bookPath()), SQLITE_OK);
        db.key(password.toUtf8());
        QCOMPARE(topics(search::scanBook(db, q)), found);
    }
    void cleanupTestCase() {
        m_big.reset();
        m_bigWs.reset();
        m_index.reset();
        m_ws.reset();
    }

    // Hits are counted in the names and the text, and the snippet shows the
    // text around the first one with every hit in bold.
    void countsAndSnippet() {
        testsupport::Workspace ws;
        testsupport::makeBook(ws.bookPath(), password,
                              {{"Elma", "Ağaç", rtfPage("elma, bir elma daha; armut")}});
        auto index = builtIndex(ws.bookPath());
        QVERIFY(index);
        const search::Results results = index->search(search::Query("elma", true));
        QCOMPARE(results.pages.size(), size_t(1));
        QCOMPARE(results.hits, qint64(3));
        QVERIFY(results.pages[0].nameHit);
        QCOMPARE(search::snippet("Bir <elma>, iki ELMA", search::Query("elma", true)),
                 QStringLiteral("Bir &lt;<b>elma</b>&gt;, iki <b>ELMA</b>"));
    }

    // On a book where very many pages match, the first screen (found without
    // counting) is the head of the full list, whichever way it is found, and
    // the counts made a slice at a time give the full list's figures; also
    // after pages were written again (their words under new docids, out of
    // name order) and deleted.
    void firstScreenIsHeadOfList_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("plainLetters");
        QTest::addColumn<int>("lines");
        QTest::newRow("word on every page") << "ortak" << true << 50;
        QTest::newRow("three words on every page") << "ortak sayfa \"bir metin\"" << true << 50;
        QTest::newRow("three words, one in some names") << "isik ortak metin" << true << 50;
        QTest::newRow("three words, a prefix in every name") << "bolu* ortak sayfa" << true << 50;
        QTest::newRow("letters told apart, three words") << "ışık ortak güneş" << false << 50;
        QTest::newRow("prefix, a few lines") << "orta*" << true << 7;
        QTest::newRow("name hits first") << "isik" << true << 50;
        QTest::newRow("letters told apart, name hits") << "ışık" << false << 50;
        QTest::newRow("letters told apart, half the pages") << "gunes" << false << 50;
        QTest::newRow("some hundred pages") << "seyrek" << true << 50;
    }
    void firstScreenIsHeadOfList() {
        QFETCH(QString, query);
        QFETCH(bool, plainLetters);
        QFETCH(int, lines);
        if (!m_big) {
            m_bigWs = std::make_unique<testsupport::Workspace>();
            // More pages than are looked up one by one: the first screen
            // walks the pages in name order.
            QList<Page> pages;
            for (int i = 0; i < 2300; ++i) {
                const QString konu = QStringList{"Şehir",  "Ağaç",  "Işık", "ırmak",
                                                 "Zeytin", "çiçek", "Ilık"}[i % 7] +
                                     QStringLiteral(" %1").arg(i % 13);
                const QString altkonu = QStringLiteral("Bölüm %1").arg((i * 7919) % 2300);
                QString text = QStringLiteral("ortak sayfa bir metin ");
                text += i % 2 ? QStringLiteral("güneş") : QStringLiteral("gunes");
                if (i % 23 == 0)
                    text += QStringLiteral(" seyrek");
                pages << Page{konu, altkonu, rtfPage(text)};
            }
            testsupport::makeBook(m_bigWs->bookPath(), password, pages);
            m_big = search::SearchIndex::open(access(m_bigWs->bookPath()));
            QVERIFY(m_big);
            while (m_big->buildSome(500) > 0) {
            }
            writeElsewhere(m_bigWs->bookPath(),
                           "UPDATE Sarmalkent SET Konu = 'Ağaç0', Aciklama = ?1 "
                           "WHERE rowid % 97 = 3",
                           rtfPage("ortak sayfa bir metin güneş seyrek ışık"));
            writeElsewhere(m_bigWs->bookPath(), "DELETE FROM Sarmalkent WHERE rowid % 101 = 5");
            QVERIFY(m_big->catchUp() > 40);
        }
        const search::Query q(query, plainLetters);
        const search::Results all = m_big->search(q);
        QVERIFY(all.pages.size() > size_t(lines));
        QCOMPARE(all.found, qint64(all.pages.size()));
        const auto rowids = [](const std::vector<search::Result>& pages, size_t n) {
            std::vector<qint64> list;
            for (size_t i = 0; i < std::min(n, pages.size()); ++i)
                list.push_back(pages[i].rowid);
            return list;
        };
        const search::Results first = m_big->firstResults(q, lines);
        QCOMPARE(first.found, qint64(-1));
        QCOMPARE(rowids(first.pages, size_t(lines)), rowids(all.pages, size_t(lines)));

        search::Counting counting(*m_big, q, 1000);
        int slices = 0;
        while (!counting.step(1))
            ++slices;
        QCOMPARE(counting.results().found, all.found);
        QCOMPARE(counting.results().hits, all.hits);
        QCOMPARE(rowids(counting.results().pages, 5000), rowids(all.pages, 1000));
        // Counting the whole book took more than one slice.
        QVERIFY(slices > 0 || all.pages.size() < 2000);
    }

    // Pages written, changed and deleted by another connection are taken
    // in from the book's log: new text is found, old text is not.
    void followsOtherWriters() {
        testsupport::Workspace ws;
        testsupport::makeBook(ws.bookPath(), password,
                              {{"Bir", "A", rtfPage("eskisoz")}, {"İki", "B", rtfPage("kalan")}});
        auto index = builtIndex(ws.bookPath());
        QVERIFY(index);
        writeElsewhere(ws.bookPath(), "UPDATE Sarmalkent SET Aciklama = ?1 WHERE Konu = 'Bir'",
                       rtfPage("yenisoz"));
        writeElsewhere(ws.bookPath(), "DELETE FROM Sarmalkent WHERE Konu = 'İki'");
        writeElsewhere(ws.bookPath(),
                       "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES ('Üç', 'C', ?1)",
                       rtfPage("eklenen"));
        // The new page may take the deleted one's rowid: each is redone once.
        QVERIFY(index->catchUp() >= 2);
        QCOMPARE(topics(index->search(search::Query("yenisoz", true))), QStringList{"Bir"});
        QCOMPARE(topics(index->search(search::Query("eskisoz", true))), QStringList{});
        QCOMPARE(topics(index->search(search::Query("kalan", true))), QStringList{});
        QCOMPARE(topics(index->search(search::Query("eklenen", true))), QStringList{"Üç"});
        // Another connection to the index (a later start) sees the same.
        index.reset();
        auto again = search::SearchIndex::open(access(ws.bookPath()));
        QVERIFY(again->complete());
        QCOMPARE(again->catchUp(), 0);
        QCOMPARE(topics(again->search(search::Query("yenisoz", true))), QStringList{"Bir"});
    }

    // A build cut short goes on from where it was at the next opening.
    void buildResumes() {
        testsupport::Workspace ws;
        QList<Page> pages;
        for (int i = 0; i < 10; ++i)
            pages << Page{QStringLiteral("Konu %1").arg(i), "x", rtfPage("ortaksoz")};
        testsupport::makeBook(ws.bookPath(), password, pages);
        {
            auto index = search::SearchIndex::open(access(ws.bookPath()));
            QCOMPARE(index->buildSome(4), 4);
            QVERIFY(!index->complete());
            const search::Results partial = index->search(search::Query("ortaksoz", true));
            QVERIFY(partial.partial);
            QCOMPARE(partial.pages.size(), size_t(4));
        }
        auto index = search::SearchIndex::open(access(ws.bookPath()));
        QCOMPARE(index->builtPages(), qint64(4));
        QCOMPARE(index->buildSome(100), 6);
        QVERIFY(index->complete());
        QCOMPARE(index->search(search::Query("ortaksoz", true)).pages.size(), size_t(10));
    }

    // An index file made by another user (or sent with the book) under the
    // name this user's index would have, and a damaged one, are not used:
    // the index starts afresh, without an error.
    void untrustedIndexRebuilt_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("made in another profile") << "elsewhere";
        QTest::newRow("bytes changed") << "damaged";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("not a database") << "garbage";
    }
    void untrustedIndexRebuilt() {
        QFETCH(QString, how);
        QByteArray foreign;
        testsupport::Workspace ws;
        testsupport::makeBook(ws.bookPath(), password, {{"Konu", "Alt", rtfPage("buradaki")}});
        if (how == "elsewhere") {
            // The same book (a copy of the file) indexed in another profile.
            testsupport::Workspace other;
            QVERIFY(QFile::copy(ws.bookPath(), other.bookPath()));
            auto index = builtIndex(other.bookPath());
            const QString file = index->fileName();
            index.reset();
            foreign = testsupport::fileBytes(file);
        }
        QString file;
        {
            auto index = builtIndex(ws.bookPath());
            QVERIFY(index);
            file = index->fileName();
        }
        QByteArray bytes = testsupport::fileBytes(file);
        QVERIFY(bytes.size() > 4096);
        if (how == "elsewhere")
            bytes = foreign;
        else if (how == "damaged")
            bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x5a);
        else if (how == "cut")
            bytes.truncate(bytes.size() - 1000);
        else
            bytes = QByteArray(bytes.size(), 'x');
        QFile::remove(file + "-wal");
        QFile::remove(file + "-shm");
        testsupport::writeFile(file, bytes);

        std::unique_ptr<search::SearchIndex> index;
        try {
            index = search::SearchIndex::open(access(ws.bookPath()));
            // Damage met only on reading a page shows in a search.
            const search::Results before = index->search(search::Query("buradaki", true));
            if (how == "elsewhere" || how == "garbage") {
                // Not one word of the foreign file is used.
                QVERIFY(!index->complete());
                QVERIFY(before.pages.empty());
            }
        } catch (const platform::Error&) {
            // The window then deletes the index and builds again; opening
            // itself gives a fresh one.
            index.reset();
            QFile::remove(file);
            index = search::SearchIndex::open(access(ws.bookPath()));
        }
        QVERIFY(index);
        while (index->buildSome(10) > 0) {
        }
        QCOMPARE(topics(index->search(search::Query("buradaki", true))), QStringList{"Konu"});
    }

    // No file under the test's folders (the book's, the cache's, the
    // configuration's) holds a page's word or a name in UTF-8 or UTF-16,
    // as written or as the index folds it.
    void nothingInTheClear() {
        testsupport::Workspace ws;
        testsupport::makeBook(ws.bookPath(), password,
                              {{"Gizemkonusu", "Saklıaltkonu", rtfPage("Zümrütanka Kaf dağında")}});
        {
            auto index = builtIndex(ws.bookPath());
            QVERIFY(index);
            writeElsewhere(ws.bookPath(), "UPDATE Sarmalkent SET Aciklama = ?1",
                           rtfPage("Zümrütanka yeniden uçtu"));
            index->catchUp();
            QCOMPARE(index->search(search::Query("zumrutanka", true)).pages.size(), size_t(1));
            // Checked while the index is open (its write-ahead log on disk)
            // and after.
            for (const auto& [name, bytes] :
                 filesUnder(ws.path(".")) + filesUnder(ws.userPath(".")))
                for (const QString word : {"Zümrütanka", "zumrutanka", "Gizemkonusu", "gizemkonusu",
                                           "Saklıaltkonu", "saklialtkonu"}) {
                    QVERIFY2(!bytes.contains(word.toUtf8()), qPrintable(name + ": " + word));
                    const QByteArray utf16(reinterpret_cast<const char*>(word.utf16()),
                                           word.size() * 2);
                    QVERIFY2(!bytes.contains(utf16), qPrintable(name + ": " + word));
                }
        }
        QVERIFY(!filesUnder(ws.userPath("cache")).isEmpty());
        for (const auto& [name, bytes] : filesUnder(ws.path(".")) + filesUnder(ws.userPath(".")))
            QVERIFY2(!bytes.contains("umrutanka") && !bytes.contains("Zümrütanka"),
                     qPrintable(name));
    }
};

SK_TEST_MAIN(TestSearchIndex)
#include "test_searchindex.moc"
