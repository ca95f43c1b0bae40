// The book table's error paths as the user meets them: a book missing one of
// its three columns, a read-only book refusing every change through the
// window, the second reading connection failing while a big book is first
// read, and a bookmark whose record is gone.
//
// The file permissions must hold for the read-only case, and root ignores
// them: run as root, this test gives up its privileges at start.

#include "app/kitap.h"
#include "book/baslik.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "data/sqlite.h"
#include "guifixture.h"
#include "platform/error.h"

#include <QCryptographicHash>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTreeWidget>

#include <sys/resource.h>
#include <unistd.h>

using testsupport::bookPassword;
using testsupport::BookScene;
using testsupport::Page;
using testsupport::rtfPage;

namespace {

QByteArray fileHash(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Runs SQL on the book as another tool would.
void alterBook(const QString& book, const QList<const char*>& statements) {
    data::SqliteDb db;
    QCOMPARE(db.open(book), 0);
    db.key(bookPassword.toUtf8());
    for (const char* sql : statements)
        db.exec(sql);
}

QString errorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const platform::Error& error) {
        return error.text();
    }
    return QStringLiteral("<no error>");
}

} // namespace

class TestBookErrors : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    // A book whose table lacks a column: the column is named, the window
    // stays without a book and the file is left as it was.
    void aMissingColumnIsNamed_data() {
        QTest::addColumn<QString>("column");
        QTest::newRow("Konu") << "Konu";
        QTest::newRow("Altkonu") << "Altkonu";
        QTest::newRow("Aciklama") << "Aciklama";
    }
    void aMissingColumnIsNamed() {
        QFETCH(QString, column);
        BookScene s(BookScene::Later{});
        s.makeBook(testsupport::standardPages());
        // The table made anew without the column (the engine drops no column).
        QStringList kept = {QStringLiteral("Konu"), QStringLiteral("Altkonu"),
                            QStringLiteral("Aciklama")};
        kept.removeAll(column);
        const QByteArray columns = kept.join(QStringLiteral(", ")).toLatin1();
        const QByteArray create = "CREATE TABLE Sarmalkent (" + columns + ")";
        const QByteArray copy = "INSERT INTO Sarmalkent SELECT " + columns + " FROM Eski";
        alterBook(s.ws.bookPath(),
                  {"DROP INDEX SarmalkentAdlar", "ALTER TABLE Sarmalkent RENAME TO Eski",
                   create.constData(), copy.constData(), "DROP TABLE Eski"});
        const QByteArray hash = fileHash(s.ws.bookPath());
        s.openWindow();
        const auto& shown = platform::shownMessages();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].type, platform::MsgDlgType::Error);
        QCOMPARE(shown[0].text,
                 QStringLiteral("%1 dosyasındaki \"Sarmalkent\" tablosunda \"%2\" sütunu yok.")
                     .arg(QDir::toNativeSeparators(s.ws.bookPath()), column));
        QVERIFY(!s.table()->active());
        QCOMPARE(s.tree()->topLevelItemCount(), 0);
        QCOMPARE(fileHash(s.ws.bookPath()), hash);
    }

    // A book the user may only read: shown whole, and every way to change
    // it through the window does nothing or says why; the file stays as it
    // was, to the byte and the time.
    void aReadOnlyBookRefusesEveryChange() {
        BookScene s(BookScene::Later{});
        s.makeBook(testsupport::standardPages());
        QFile::setPermissions(s.ws.bookPath(), QFile::ReadOwner | QFile::ReadGroup);
        const QByteArray hash = fileHash(s.ws.bookPath());
        const QDateTime modified = QFileInfo(s.ws.bookPath()).lastModified();
        s.openWindow();
        QVERIFY(s.table()->active());
        QCOMPARE(s.page(), QStringLiteral("bir"));
        testsupport::idle();

        // Typing and pasting into the page change nothing.
        testsupport::typeInPage(s.window(), QStringLiteral("ek"));
        QCOMPARE(s.page(), QStringLiteral("bir"));
        QCOMPARE(s.state(), data::TableState::Browse);
        // Edit and store are off, and Ctrl+S does nothing.
        for (const char* name : {"BtnDuzen", "BtnKaydet"})
            QVERIFY2(!s.button(QString::fromLatin1(name))->isEnabled(), name);
        QTest::keyClick(s.editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.state(), data::TableState::Browse);
        // Renaming in the tree does not begin.
        s.clickNode(s.node(QStringLiteral("Giriş"), QStringLiteral("Kurulum")));
        QTest::keyClick(s.tree(), Qt::Key_F2);
        QVERIFY(!static_cast<QObject*>(s.tree())->findChild<QLineEdit*>());
        // Deleting says why it cannot.
        platform::setNextAnswer(platform::mbYes);
        if (auto* sil = s.button(QStringLiteral("BtnSil")); sil && sil->isEnabled())
            QTest::mouseClick(sil, Qt::LeftButton);
        else
            s.action(QStringLiteral("Sil1"))->trigger();
        const auto& shown = platform::shownMessages();
        QVERIFY(!shown.isEmpty());
        QCOMPARE(shown.last().text,
                 QStringLiteral("Kitap dosyası salt okunur; değişiklik yapılamaz."));
        QCOMPARE(s.table()->recordCount(), 3);
        QCOMPARE(s.tree()->topLevelItemCount(), 2);
        // "Yeni" opens the new topic dialog, where a new topic is refused
        // with the same words and the dialog's boxes stay empty.
        const qsizetype before = shown.size();
        QVERIFY(testsupport::inNewTopicDialog(s, [&](TFrmBaslik& dialog) {
            testsupport::clickButton(dialog, "BtnYeni1");
            QCOMPARE(shown.size(), before + 1);
            QCOMPARE(shown.last().text,
                     QStringLiteral("Kitap dosyası salt okunur; değişiklik yapılamaz."));
            QCOMPARE(s.state(), data::TableState::Browse);
        }));
        QCOMPARE(s.table()->recordCount(), 3);
        QCOMPARE(s.tree()->topLevelItemCount(), 2);
        s.form.reset();
        QCOMPARE(fileHash(s.ws.bookPath()), hash);
        QCOMPARE(QFileInfo(s.ws.bookPath()).lastModified(), modified);
    }

    // A big book without the names index is read by two connections at
    // once. When the second one cannot even open the file (no file handle
    // left), the first reads every name itself: all of them, in order.
    void theSecondReaderFailingLosesNoName() {
#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers open files of their own while threads start, and
        // fail without the spare handle; the plain build runs this.
        QSKIP("needs every file handle but one taken, which the sanitizers cannot run with");
#endif
        testsupport::Workspace ws(bookPassword);
        QList<Page> pages;
        for (int i = 0; i < 3000; ++i)
            pages.append({QStringLiteral("Bölüm %1").arg(i / 30), QStringLiteral("Sayfa %1").arg(i),
                          QByteArray("x")});
        ws.makeBook(pages);
        alterBook(ws.bookPath(), {"DROP INDEX SarmalkentAdlar", "PRAGMA user_version = 0"});
        const qint64 defaultSplit = data::BookTable::splitReadFrom();
        data::BookTable::setSplitReadFrom(0);
        const auto restore = qScopeGuard([&] { data::BookTable::setSplitReadFrom(defaultSplit); });

        data::BookTable table;
        table.setFileName(ws.bookPath());
        table.setPassword(bookPassword);
        {
            // One more file handle is left: the first connection's.
            const int next = ::dup(0);
            ::close(next);
            rlimit old{};
            getrlimit(RLIMIT_NOFILE, &old);
            rlimit small = old;
            small.rlim_cur = rlim_t(next + 1);
            setrlimit(RLIMIT_NOFILE, &small);
            const QString error = errorOf([&] { table.open(); });
            setrlimit(RLIMIT_NOFILE, &old);
            QCOMPARE(error, QStringLiteral("<no error>"));
        }
        QCOMPARE(table.recordCount(), 3000);
        int i = 0;
        table.walkNames([&](const QString& konu, const QString& altkonu, data::Bookmark) {
            if (altkonu == QStringLiteral("Sayfa %1").arg(i) &&
                konu == QStringLiteral("Bölüm %1").arg(i / 30))
                ++i;
        });
        QCOMPARE(i, 3000);
    }

    // A bookmark whose record was deleted: "Kayıt bulunamadı." and the
    // table stays on the record it was on, a page being edited stored.
    void aGoneBookmarkIsNotFound() {
        testsupport::Workspace ws(bookPassword);
        ws.makeBook(testsupport::standardPages());
        data::BookTable table;
        table.setFileName(ws.bookPath());
        table.setPassword(bookPassword);
        table.open();
        table.next();
        const data::Bookmark gone = table.bookmark();
        table.remove();
        table.first();
        table.edit();
        table.setFieldValue("Aciklama", rtfPage("değişti"));
        QCOMPARE(errorOf([&] { table.gotoBookmark(gone); }), QStringLiteral("Kayıt bulunamadı."));
        QCOMPARE(table.state(), data::TableState::Browse);
        QCOMPARE(table.fieldText("Altkonu"), QStringLiteral("Başlarken"));
        QCOMPARE(testsupport::storedPage(ws, QStringLiteral("Başlarken")), rtfPage("değişti"));
        QCOMPARE(table.recordCount(), 2);
    }
};

int main(int argc, char** argv) {
    // Root may write any file; the read-only case needs the permissions to hold.
    if (!testsupport::dropRootPrivileges())
        return 1;
    platform::Application app(argc, argv);
    app.setTitle(QStringLiteral("Sarmalkent 2.3"));
    app.setAttribute(Qt::AA_Use96Dpi, true);
    platform::setUnattended(true);
    platform::setRecordShownMessages(true);
    TestBookErrors tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "test_bookerrors.moc"
