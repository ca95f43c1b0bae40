// Books as documents through the real main window: "Yeni Kitap", the book's
// password asked for, "Son Kitaplar", "Kitabı Kapat" and the start page, a
// start without a book, the user guide's copy and one window per book.

#include "app/kitap.h"
#include "app/startup.h"
#include "book/bookpassword.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/filedialog.h"
#include "platform/programpaths.h"
#include "platform/singleinstance.h"
#include "platform/userguide.h"
#include "platform/userstate.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStandardPaths>
#include <QWindow>

#include <future>

using testsupport::bookPassword;
using testsupport::DialogScript;
using testsupport::fillAndClick;

namespace {

const QString otherPassword = QStringLiteral("Başka;Şifre 2");

using Fields = QList<std::pair<QString, QString>>;

// A workspace with the usual book open, and a folder "kitaplar" for books
// that keep no settings file beside them.
struct Scene : testsupport::BookScene {
    explicit Scene(TForm1::NoBook noBook = TForm1::NoBook::Report) : BookScene(Later{}) {
        makeBook(testsupport::standardPages());
        QDir(ws.path(".")).mkpath(QStringLiteral("kitaplar"));
        form = std::make_unique<TForm1>(noBook);
        showWindow();
    }
    QString shelf(const QString& name) const { return ws.path(QStringLiteral("kitaplar/") + name); }
    // A book of one page in "kitaplar", with the password.
    QString shelfBook(const QString& name, const QString& password) const {
        const QString file = shelf(name);
        testsupport::makeBook(file, password, {{"Konu", "Sayfa", testsupport::rtfPage(name)}});
        return file;
    }
    void trigger(const char* name) const {
        QAction* item = form->findChild<QAction*>(QLatin1String(name));
        QVERIFY2(item, name);
        QVERIFY2(item->isEnabled(), name);
        item->trigger();
    }
    void openFromMenu(const QString& file) const {
        platform::setNextFileName(file);
        trigger("KitapAc1");
    }
    QWidget* startPage() const { return find<QWidget>(QStringLiteral("BaslangicSayfasi")); }
    bool startPageShown() const { return startPage() && startPage()->isVisible(); }
    QListWidget* recentList() const {
        return find<QListWidget>(QStringLiteral("SonKitaplarListe"));
    }
    QString bookName() const {
        return table()->active() ? QFileInfo(table()->fileName()).fileName() : QString("<none>");
    }
    // The "Son Kitaplar" menu's book lines, as it shows them when opened.
    QStringList recentLines() const {
        auto* menu = find<QMenu>(QStringLiteral("SonKitaplar1"));
        menu->popup(QPoint(0, 0));
        menu->close();
        QStringList lines;
        for (QAction* a : menu->actions())
            if (a->objectName().startsWith(QLatin1String("SonKitap")) &&
                a->objectName() != QLatin1String("SonKitapYok"))
                lines << a->text();
        return lines;
    }
};

QStringList messageTexts() {
    QStringList texts;
    for (const platform::ShownMessage& m : platform::shownMessages())
        texts << m.text;
    return texts;
}

} // namespace

class TestBooks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { platform::setFileDialogsUnattended(true); }
    void init() { testsupport::clearDialogs(); }
    void cleanup() {
        resetProgramPathsForTests();
        bookpassword::setKeeperForTests({});
    }

    // "Yeni Kitap": a name without ".mdb" gets it, the password is typed
    // twice (refused while empty or different), and the empty book opens
    // with that password. It goes at the head of the recent list.
    void newBookIsMadeAndOpened_data() {
        QTest::addColumn<QStringList>("tries"); // pairs of first and second
        QTest::addColumn<QStringList>("refusals");
        QTest::newRow("right away") << QStringList{otherPassword, otherPassword} << QStringList{};
        QTest::newRow("different, then same")
            << QStringList{"bir", "iki", otherPassword, otherPassword}
            << QStringList{"Girdiğiniz iki şifre aynı değil; lütfen şifreyi iki kez aynı giriniz."};
        QTest::newRow("empty, then given")
            << QStringList{"", "", otherPassword, otherPassword}
            << QStringList{"Şifre boş olamaz; lütfen bir şifre giriniz."};
    }
    void newBookIsMadeAndOpened() {
        QFETCH(QStringList, tries);
        QFETCH(QStringList, refusals);
        Scene s;
        DialogScript script;
        for (int i = 0; i + 1 < tries.size(); i += 2)
            script.then("YeniKitapSifreDlg",
                        fillAndClick({{"SifreEdit", tries[i]}, {"SifreTekrarEdit", tries[i + 1]}},
                                     QString(), "TamamBtn"));
        platform::setNextFileName(s.shelf("Notlar"));
        s.trigger("YeniKitap1");
        // The refused tries are answered inside the one dialog.
        QCOMPARE(script.done(), tries.size() / 2);
        QCOMPARE(messageTexts(), refusals);
        const QString file = s.shelf("Notlar.mdb");
        QVERIFY(QFileInfo(file).isFile());
        QCOMPARE(s.bookName(), QStringLiteral("Notlar.mdb"));
        QCOMPARE(s.table()->recordCount(), 0);
        QVERIFY(data::passwordOpensBook(file, otherPassword));
        QVERIFY(!data::passwordOpensBook(file, bookPassword));
        QCOMPARE(platform::recentBooks().value(0), QFileInfo(file).canonicalFilePath());
        QVERIFY(s.form->windowHandle()->title().startsWith(QStringLiteral("Notlar - Sarmalkent")));
        QVERIFY(!s.startPageShown());
    }

    // A file that is there is replaced only when the user says so.
    void newBookOverExistingFileAsks_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Hayır") << int(platform::mbNo);
        QTest::newRow("Evet") << int(platform::mbYes);
    }
    void newBookOverExistingFileAsks() {
        QFETCH(int, answer);
        Scene s;
        const QString file = s.shelfBook("Eski.mdb", bookPassword);
        DialogScript script;
        script.then("YeniKitapSifreDlg",
                    fillAndClick({{"SifreEdit", otherPassword}, {"SifreTekrarEdit", otherPassword}},
                                 QString(), "TamamBtn"));
        platform::setNextAnswer(answer);
        platform::setNextFileName(file);
        s.trigger("YeniKitap1");
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages().first().text.contains("zaten var"));
        if (answer == platform::mbNo) {
            QCOMPARE(script.done(), 0);
            QVERIFY(data::passwordOpensBook(file, bookPassword));
            QCOMPARE(s.bookName(), QStringLiteral("Data.mdb"));
        } else {
            QCOMPARE(script.done(), 1);
            QVERIFY(data::passwordOpensBook(file, otherPassword));
            QCOMPARE(s.bookName(), QStringLiteral("Eski.mdb"));
            QCOMPARE(s.table()->recordCount(), 0);
        }
    }

    // A book with no settings file beside it: the settings file's password
    // is tried without a word; otherwise the password is asked for, again
    // after a wrong one, and "İptal" leaves the book closed.
    void passwordOfABookWithoutSettings_data() {
        QTest::addColumn<QString>("bookPassword");
        QTest::addColumn<QStringList>("typed"); // "" for İptal
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("wrongMessages");
        QTest::newRow("the settings file's") << bookPassword << QStringList{} << true << 0;
        QTest::newRow("asked, right") << otherPassword << QStringList{otherPassword} << true << 0;
        QTest::newRow("wrong, then right")
            << otherPassword << QStringList{"yanlış", otherPassword} << true << 1;
        QTest::newRow("cancelled") << otherPassword << QStringList{""} << false << 0;
        QTest::newRow("wrong, then cancelled")
            << otherPassword << QStringList{"yanlış", ""} << false << 1;
    }
    void passwordOfABookWithoutSettings() {
        QFETCH(QString, bookPassword);
        QFETCH(QStringList, typed);
        QFETCH(bool, opened);
        QFETCH(int, wrongMessages);
        Scene s;
        const QString file = s.shelfBook("Roman.mdb", bookPassword);
        DialogScript script;
        for (const QString& t : typed)
            script.then("KitapSifreDlg",
                        t.isEmpty() ? fillAndClick({}, QString(), "IptalBtn")
                                    : fillAndClick({{"SifreEdit", t}}, QString(), "TamamBtn"));
        s.openFromMenu(file);
        QCOMPARE(script.done(), typed.size());
        QCOMPARE(messageTexts().count(
                     "Şifre yanlış; kitap bu şifreyle açılamadı. Lütfen yeniden deneyin."),
                 wrongMessages);
        QCOMPARE(platform::shownMessages().size(), wrongMessages);
        QCOMPARE(s.table()->active(), opened);
        if (opened) {
            QCOMPARE(s.page(), QStringLiteral("Roman.mdb"));
            QCOMPARE(platform::recentBooks().value(0), QFileInfo(file).canonicalFilePath());
        }
    }

    // "Şifreyi hatırla" ticked: the password is handed to the keeper once it
    // opened the book, and the user hears where it went: nothing for the
    // desktop's store, a note the first time only for the own settings file,
    // a warning each time it could not be kept.
    void rememberedPasswordTellsWhereItWent_data() {
        QTest::addColumn<int>("keptIn");
        QTest::addColumn<QString>("firstNote");
        QTest::addColumn<QString>("secondNote");
        const QString fileNote = "Masaüstünün şifre deposu yanıt vermedi. Şifre, yalnızca sizin "
                                 "okuyabildiğiniz kendi ayar dosyanızda saklanıyor.";
        const QString lost =
            "Şifre saklanamadı; kitap bir dahaki açılışta şifresini yeniden soracak.";
        QTest::newRow("keyring") << int(platform::KeptIn::Keyring) << ""
                                 << "";
        QTest::newRow("settings file") << int(platform::KeptIn::SettingsFile) << fileNote << "";
        QTest::newRow("nowhere") << int(platform::KeptIn::Nowhere) << lost << lost;
    }
    void rememberedPasswordTellsWhereItWent() {
        QFETCH(int, keptIn);
        QFETCH(QString, firstNote);
        QFETCH(QString, secondNote);
        Scene s;
        const QString file = s.shelfBook("Gunluk.mdb", otherPassword);
        QStringList kept;
        bookpassword::setKeeperForTests([&](const QString& book, const QString& password) {
            kept << QFileInfo(book).fileName() + ':' + password;
            return platform::KeptIn(keptIn);
        });
        for (const QString& note : {firstNote, secondNote}) {
            platform::clearShownMessages();
            DialogScript script;
            script.then("KitapSifreDlg",
                        fillAndClick({{"SifreEdit", "yanlış"}}, "SifreyiHatirla", "TamamBtn"));
            script.then("KitapSifreDlg",
                        fillAndClick({{"SifreEdit", otherPassword}}, "SifreyiHatirla", "TamamBtn"));
            s.openFromMenu(file);
            QCOMPARE(script.done(), 2);
            QVERIFY(s.table()->active());
            QStringList expected{"Şifre yanlış; kitap bu şifreyle açılamadı. Lütfen yeniden "
                                 "deneyin."};
            if (!note.isEmpty())
                expected << note;
            QCOMPARE(messageTexts(), expected);
        }
        // Only the password that opened the book was kept, once per opening.
        QCOMPARE(kept, (QStringList{"Gunluk.mdb:" + otherPassword, "Gunluk.mdb:" + otherPassword}));
    }

    // The real keeper, on a desktop without a password store (as on every
    // test machine): the password ticked to be remembered goes to the
    // user's own file, readable by its owner only, with the note said; the
    // next opening of the book asks nothing, and nothing is written beside
    // the book.
    void aRememberedPasswordOpensTheBookNextTime() {
        Scene s;
        const QString file = s.shelfBook("Ani.mdb", otherPassword);
        DialogScript script;
        script.then("KitapSifreDlg",
                    fillAndClick({{"SifreEdit", otherPassword}}, "SifreyiHatirla", "TamamBtn"));
        s.openFromMenu(file);
        QCOMPARE(script.done(), 1);
        QVERIFY(s.table()->active());
        QCOMPARE(messageTexts(),
                 QStringList{"Masaüstünün şifre deposu yanıt vermedi. Şifre, yalnızca sizin "
                             "okuyabildiğiniz kendi ayar dosyanızda saklanıyor."});
        const QString kept =
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + "/sifreler.ini";
        QVERIFY2(kept.startsWith(s.ws.userPath("config")), qPrintable(kept));
        QVERIFY(QFileInfo::exists(kept));
        QCOMPARE(QFileInfo(kept).permissions() &
                     ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files), QStringList{"Ani.mdb"});

        s.trigger("KitabiKapat1");
        QVERIFY(s.startPageShown());
        platform::clearShownMessages();
        DialogScript none;
        none.then("KitapSifreDlg", fillAndClick({}, QString(), "IptalBtn"));
        s.openFromMenu(file);
        QCOMPARE(none.done(), 0);
        QVERIFY(s.table()->active());
        QCOMPARE(s.page(), QStringLiteral("Ani.mdb"));
        QCOMPARE(messageTexts(), QStringList{});
    }

    // "Son Kitaplar": the books opened, the last first, each with its folder;
    // a book moved away is marked and, chosen, offered for removal;
    // "Listeyi Temizle" empties the list.
    void recentBooks() {
        Scene s;
        const QString first = s.shelfBook("Birinci.mdb", bookPassword);
        const QString second = s.shelfBook("Ikinci.mdb", bookPassword);
        s.openFromMenu(first);
        s.openFromMenu(second);
        const QString folder = QDir::toNativeSeparators(QFileInfo(first).canonicalPath());
        QCOMPARE(s.recentLines(),
                 (QStringList{"&1 Ikinci  —  " + folder, "&2 Birinci  —  " + folder,
                              "&3 Data  —  " + QDir::toNativeSeparators(
                                                   QFileInfo(s.ws.bookPath()).canonicalPath())}));
        // Choosing the second line opens that book.
        s.find<QMenu>(QStringLiteral("SonKitaplar1"))
            ->findChild<QAction*>(QStringLiteral("SonKitap2"))
            ->trigger();
        QCOMPARE(s.bookName(), QStringLiteral("Birinci.mdb"));
        QCOMPARE(s.recentLines().value(0), "&1 Birinci  —  " + folder);

        // Moved away: marked, and removed when the user agrees.
        QVERIFY(QFile::rename(second, s.ws.path("Ikinci.mdb")));
        QCOMPARE(s.recentLines().value(1), "&2 Ikinci  —  " + folder + "  (bulunamadı)");
        for (int answer : {int(platform::mbNo), int(platform::mbYes)}) {
            platform::clearShownMessages();
            platform::setNextAnswer(answer);
            s.find<QMenu>(QStringLiteral("SonKitaplar1"))
                ->findChild<QAction*>(QStringLiteral("SonKitap2"))
                ->trigger();
            QCOMPARE(platform::shownMessages().size(), 1);
            QVERIFY(platform::shownMessages().first().text.contains("listesinden çıkarılsın mı?"));
            QCOMPARE(s.bookName(), QStringLiteral("Birinci.mdb"));
            QCOMPARE(s.recentLines().size(), answer == platform::mbYes ? 2 : 3);
        }
        s.find<QMenu>(QStringLiteral("SonKitaplar1"))
            ->findChild<QAction*>(QStringLiteral("ListeyiTemizle1"))
            ->trigger();
        QVERIFY(s.recentLines().isEmpty());
        QVERIFY(platform::recentBooks().isEmpty());
    }

    // The list keeps nine books, the last opened first, each once.
    void recentListKeepsNine() {
        testsupport::Workspace ws;
        for (int i = 1; i <= 11; ++i)
            platform::addRecentBook(ws.path(QStringLiteral("k%1.mdb").arg(i)));
        platform::addRecentBook(ws.path(QStringLiteral("k5.mdb")));
        const QStringList books = platform::recentBooks();
        QCOMPARE(books.size(), 9);
        QCOMPARE(QFileInfo(books.first()).fileName(), QStringLiteral("k5.mdb"));
        QCOMPARE(QFileInfo(books[1]).fileName(), QStringLiteral("k11.mdb"));
        QCOMPARE(books.count(books.first()), 1);
    }

    // "Kitabı Kapat": the save question first; then the start page, with
    // the page commands off, the last book first and focused, so that Enter
    // opens it again.
    void closeShowsTheStartPage_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closed");
        QTest::newRow("not editing") << -1 << true;
        QTest::newRow("Evet") << int(platform::mbYes) << true;
        QTest::newRow("Esc") << int(platform::mbCancel) << false;
    }
    void closeShowsTheStartPage() {
        QFETCH(int, answer);
        QFETCH(bool, closed);
        Scene s;
        if (answer >= 0) {
            testsupport::typeInPage(s.window(), "ek");
            QCOMPARE(s.state(), data::TableState::Edit);
            platform::setNextAnswer(answer);
        }
        const QString page = s.page();
        s.trigger("KitabiKapat1");
        QCOMPARE(platform::shownMessages().size(), answer >= 0 ? 1 : 0);
        QCOMPARE(s.startPageShown(), closed);
        QCOMPARE(s.table()->active(), !closed);
        if (!closed)
            return;
        QCOMPARE(s.storedPage("Başlarken").contains("ek"), answer >= 0);
        for (const char* name : {"Yeni1", "Sil1", "Yazdir1", "Bul1", "KitabiKapat1"})
            QVERIFY2(!s.action(name)->isEnabled(), name);
        for (const char* name : {"KitapAc1", "YeniKitap1", "Kilavuz1", "Kapat1"})
            QVERIFY2(s.form->findChild<QAction*>(QLatin1String(name))->isEnabled(), name);
        QCOMPARE(s.form->windowHandle()->title(), s.form->windowTitle());
        QListWidget* list = s.recentList();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list));
        QCOMPARE(list->currentItem()->data(Qt::UserRole).toString(),
                 QFileInfo(s.ws.bookPath()).canonicalFilePath());
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(s.table()->active());
        QVERIFY(!s.startPageShown());
        QCOMPARE(s.page(), page);
        QVERIFY(s.action("Yeni1")->isEnabled());
    }

    // The start page's buttons and list, by clicks.
    void startPageByClicks() {
        Scene s;
        const QString other = s.shelfBook("Diger.mdb", bookPassword);
        s.openFromMenu(other);
        s.trigger("KitabiKapat1");
        QVERIFY(s.startPageShown());
        // The second line (the book before) by a double click on it.
        QListWidget* list = s.recentList();
        QCOMPARE(list->count(), 2);
        const QRect rect = list->visualItemRect(list->item(1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(s.bookName(), QStringLiteral("Data.mdb"));
        s.trigger("KitabiKapat1");
        // "Kitap Aç" on the page asks for the file as the menu does.
        platform::setNextFileName(other);
        QTest::mouseClick(s.find<QPushButton>(QStringLiteral("KitapAcBtn")), Qt::LeftButton);
        QCOMPARE(s.bookName(), QStringLiteral("Diger.mdb"));
        QVERIFY(!s.startPageShown());
    }

    // The program's start without a book: no book named and none in the
    // folder, or a book named that is not there: the start page, no box; a
    // named book missing says why on the page.
    void startWithoutABook_data() {
        QTest::addColumn<QString>("named");
        QTest::addColumn<bool>("problemShown");
        QTest::newRow("nothing named, no Data.mdb") << QString() << false;
        QTest::newRow("named book missing") << QStringLiteral("yok.mdb") << true;
        QTest::newRow("named file no book") << QStringLiteral("bozuk.mdb") << true;
    }
    void startWithoutABook() {
        QFETCH(QString, named);
        QFETCH(bool, problemShown);
        testsupport::BookScene s(testsupport::BookScene::Later{});
        testsupport::writeFile(s.ws.path("bozuk.mdb"), "bu bir kitap değil");
        setupProgramPaths(named);
        s.form = std::make_unique<TForm1>(TForm1::NoBook::StartPage);
        s.showWindow();
        QVERIFY(platform::shownMessages().isEmpty());
        QVERIFY(!s.table()->active());
        auto* page = s.find<QWidget>(QStringLiteral("BaslangicSayfasi"));
        QVERIFY(page && page->isVisible());
        QCOMPARE(s.find<QLabel>(QStringLiteral("Sorun"))->isVisible(), problemShown);
        for (const char* name : {"Yeni1", "DataSetEdit1", "Yazdir1"})
            QVERIFY2(!s.action(name)->isEnabled(), name);
        // No list yet: "Kitap Aç" has the focus.
        QTRY_COMPARE(QApplication::focusWidget(),
                     static_cast<QWidget*>(s.find<QPushButton>(QStringLiteral("KitapAcBtn"))));
    }

    // The whole start sequence of the program in a folder without a book:
    // the main window comes up on its start page.
    void programStartsOnTheStartPage() {
        testsupport::Workspace ws(bookPassword);
        bool seen = false;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            if (auto* form = testsupport::shownWindow<TForm1>()) {
                auto* page = form->findChild<QWidget*>(QStringLiteral("BaslangicSayfasi"));
                seen = page && page->isVisible() && !form->Table1->active();
                form->close();
            }
        });
        poll.start(20);
        QCOMPARE(runStartup(*platform::Application::instance(), true), 0);
        QVERIFY(seen);
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // "Kullanım Kılavuzu": a private copy of the installed sample, made on
    // first use with its settings file beside it; later uses open that copy
    // as the user left it, and the installed files are never written.
    void guideIsACopyMadeOnce() {
        Scene s;
        const QString sample = s.ws.userPath("ornek-kitap");
        QVERIFY(QDir().mkpath(sample));
        testsupport::makeBook(sample + "/Data.mdb", bookPassword,
                              {{"Kılavuz", "Kitaplar", testsupport::rtfPage("kılavuz")}});
        testsupport::writeFile(sample + "/Sarmalkent.ini", testsupport::bookPasswordSection);
        const QByteArray sampleBook = testsupport::fileBytes(sample + "/Data.mdb");
        const QByteArray sampleIni = testsupport::fileBytes(sample + "/Sarmalkent.ini");
        QVERIFY(QFile::setPermissions(sample + "/Data.mdb", QFileDevice::ReadOwner));

        s.trigger("KitabiKapat1");
        QTest::mouseClick(s.find<QPushButton>(QStringLiteral("KilavuzBtn")), Qt::LeftButton);
        const QString copy = s.ws.userPath("veri/kilavuz/Data.mdb");
        QVERIFY(QFileInfo(copy).isFile());
        QCOMPARE(testsupport::fileBytes(s.ws.userPath("veri/kilavuz/Sarmalkent.ini")), sampleIni);
        QCOMPARE(QFileInfo(copy).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        QCOMPARE(s.bookName(), QStringLiteral("Data.mdb"));
        QCOMPARE(QFileInfo(s.table()->fileName()).absolutePath(), QFileInfo(copy).absolutePath());
        QCOMPARE(s.page(), QStringLiteral("kılavuz"));
        // The user writes in the copy; the next use keeps it.
        testsupport::typeInPage(s.window(), "notum");
        const QString written = s.page();
        QVERIFY(written.contains("notum"));
        testsupport::idle();
        s.trigger("DataSetPost1");
        s.openFromMenu(s.ws.bookPath());
        QCOMPARE(s.page(), QStringLiteral("bir"));
        s.trigger("Kilavuz1");
        QCOMPARE(s.page(), written);
        QCOMPARE(testsupport::fileBytes(sample + "/Data.mdb"), sampleBook);
        QCOMPARE(testsupport::fileBytes(sample + "/Sarmalkent.ini"), sampleIni);
    }

    // No sample installed: one report, and the book shown stays.
    void guideWithoutSample() {
        Scene s;
        s.trigger("Kilavuz1");
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages().first().text.startsWith("Kullanım kılavuzu bulunamadı"));
        QCOMPARE(s.bookName(), QStringLiteral("Data.mdb"));
    }

    // One window per book: a second start on the book the window has open
    // is handed to it, and the window comes up; another book is not.
    void secondStartIsHandedToTheWindow() {
        Scene s(TForm1::NoBook::StartPage);
        const QString other = s.shelfBook("Baska.mdb", bookPassword);
        const auto secondStart = [](const QString& book) {
            auto answer =
                std::async(std::launch::async, [book] { return handedToRunningCopy(book); });
            while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            return answer.get();
        };
        QVERIFY(secondStart(s.ws.bookPath()));
        QVERIFY(!secondStart(other));
        // Another book open: the socket follows it.
        s.openFromMenu(other);
        QVERIFY(secondStart(other));
        QVERIFY(!secondStart(s.ws.bookPath()));
        s.trigger("KitabiKapat1");
        QVERIFY(!secondStart(other));
    }
};

SK_TEST_MAIN(TestBooks)
#include "test_books.moc"
