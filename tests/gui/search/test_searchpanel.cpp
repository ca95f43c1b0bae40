// Searching the whole book through the main window: the command opens the
// panel, typing shows the results with their snippets and counts, Enter
// opens the page with the hit selected, F3 and Shift+F3 go through the hits
// of all pages, and what the window itself or another program writes is
// found at once.
#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "data/sqlite.h"
#include "guifixture.h"
#include "search/countworker.h"
#include "search/indexbuilder.h"
#include "search/searchcontroller.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <atomic>
#include <chrono>
#include <thread>

#include <sqlcipher/sqlite3.h>

using testsupport::rtfPage;

namespace {

struct Scene : testsupport::BookScene {
    Scene()
        : Scene({{"Giriş", "Başlarken", rtfPage("Merhaba dünya")},
                 {"Giriş", "Kurulum", rtfPage("Kurulum adımları: ZÜMRÜT yüzük")},
                 {"Biçim", "Kalın", rtfPage("kalın yazı ve zümrüt, bir zümrüt daha")}}) {}
    // The window on a book of the pages; waits for the index's first build
    // unless told not to.
    explicit Scene(const QList<testsupport::Page>& pages, bool waitForIndex = true)
        : BookScene(Later{}) {
        makeBook(pages);
        openWindow();
        if (waitForIndex)
            QTRY_VERIFY_WITH_TIMEOUT(controller()->isReady(), 20000);
    }
    search::SearchController* controller() const {
        return find<search::SearchController>(QStringLiteral("SearchController"));
    }
    QLineEdit* box() const { return find<QLineEdit>(QStringLiteral("AramaKutusu")); }
    QListWidget* list() const { return find<QListWidget>(QStringLiteral("AramaSonuclari")); }
    QString count() const { return find<QLabel>(QStringLiteral("AramaSayisi"))->text(); }
    // Types the query as a person would and waits for the results to follow.
    void search(const QString& text) const {
        QSignalSpy searched(controller(), &search::SearchController::searched);
        box()->setFocus();
        box()->selectAll();
        QTest::keyClick(box(), Qt::Key_Delete);
        testsupport::typeText(box(), text);
        QVERIFY(searched.wait(5000));
        while (searched.wait(400)) {
        }
    }
    // The result lines as "topic/subtopic".
    QStringList results() const {
        QStringList lines;
        for (int i = 0; i < list()->count(); ++i)
            lines << list()->item(i)->text().replace(QStringLiteral(" / "), QStringLiteral("/"));
        return lines;
    }
    // Opens the panel, tells Turkish letters apart and runs the query now.
    void searchLettersApart(const QString& text) const {
        action("KitapAra1")->trigger();
        auto* letters = find<QCheckBox>(QStringLiteral("TurkceHarfler"));
        if (letters->isChecked())
            letters->click();
        box()->setText(text);
        controller()->searchNow();
    }
    QString selected() const { return editor()->textCursor().selectedText(); }
    QString shown() const { return testsupport::highlighted(window()); }
    void key(QWidget* into, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(into, Qt::Key(key), modifiers);
    }
};

// A page long enough that reading many of them takes more than a slice.
testsupport::Page longPage(const QString& konu, const QString& altkonu, const QString& text) {
    const QString filler = QStringLiteral(" dolgu sözcükleri").repeated(150);
    return {konu, altkonu, rtfPage(text + filler)};
}

} // namespace

class TestSearchPanel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    // Ctrl+Shift+F opens the docked panel with the keyboard in its query
    // box; the results follow the typing, sorted by topic and subtopic, with
    // the counts and a snippet in which the hits are bold.
    void typingShowsResults() {
        Scene s;
        QVERIFY(s.action("KitapAra1")->isEnabled());
        QVERIFY(s.button("BtnKitapAra")->isEnabled());
        QTest::keyClick(&s.window(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        auto* dock = s.find<QDockWidget>(QStringLiteral("AramaPaneli"));
        QVERIFY(dock->isVisible());
        QTRY_COMPARE(s.window().focusWidget(), static_cast<QWidget*>(s.box()));
        s.search("zumrut");
        QCOMPARE(s.results(), (QStringList{"Biçim/Kalın", "Giriş/Kurulum"}));
        QCOMPARE(s.count(), QStringLiteral("2 sayfada 3 sonuç"));
        const QString html = s.list()->item(0)->data(Qt::UserRole + 1).toString();
        QVERIFY2(html.contains("ve <b>zümrüt</b>, bir <b>zümrüt</b> daha"), qPrintable(html));
        QVERIFY2(s.list()->item(1)->data(Qt::UserRole + 1).toString().contains("<b>ZÜMRÜT</b>"),
                 qPrintable(s.list()->item(1)->data(Qt::UserRole + 1).toString()));
        // Telling Turkish letters apart finds nothing for the plain spelling.
        s.find<QCheckBox>(QStringLiteral("TurkceHarfler"))->click();
        s.search("zumrut");
        QCOMPARE(s.results(), QStringList{});
        QCOMPARE(s.count(), QStringLiteral("Bulunamadı."));
    }

    // Enter opens the first result's page through the tree with the hit
    // selected; F3 and Shift+F3 in the panel go to the next and previous hit,
    // across pages.
    void enterAndF3() {
        Scene s;
        s.action("KitapAra1")->trigger();
        s.search("zümrüt");
        s.key(s.box(), Qt::Key_Return);
        QCOMPARE(s.shown(), QStringLiteral("Biçim/Kalın"));
        QCOMPARE(s.selected(), QStringLiteral("zümrüt"));
        const int first = s.editor()->textCursor().selectionStart();
        s.key(s.box(), Qt::Key_F3);
        QCOMPARE(s.shown(), QStringLiteral("Biçim/Kalın"));
        QCOMPARE(s.selected(), QStringLiteral("zümrüt"));
        QVERIFY(s.editor()->textCursor().selectionStart() > first);
        s.key(s.list(), Qt::Key_F3);
        QCOMPARE(s.shown(), QStringLiteral("Giriş/Kurulum"));
        QCOMPARE(s.selected(), QStringLiteral("ZÜMRÜT"));
        s.key(s.list(), Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(s.shown(), QStringLiteral("Biçim/Kalın"));
        QVERIFY(s.editor()->textCursor().selectionStart() > first);
        // A click on a result opens it too.
        const QRect row = s.list()->visualItemRect(s.list()->item(1));
        QTest::mouseClick(s.list()->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(s.shown(), QStringLiteral("Giriş/Kurulum"));
        QCOMPARE(s.selected(), QStringLiteral("ZÜMRÜT"));
    }

    // A page being edited goes through the tree's path when a result opens
    // another page (it is stored), and what was stored is found at once.
    void editedPageStoredAndFound() {
        Scene s;
        s.clickNode(s.node("Giriş", "Başlarken"));
        testsupport::typeInPage(s.window(), " yakutlar");
        QVERIFY(s.table()->isEditing());
        s.action("KitapAra1")->trigger();
        s.search("kurulum");
        s.key(s.box(), Qt::Key_Return);
        QCOMPARE(s.shown(), QStringLiteral("Giriş/Kurulum"));
        QVERIFY(!s.table()->isEditing());
        QVERIFY(s.storedPage("Başlarken").contains("yakutlar"));
        s.search("yakut*");
        QCOMPARE(s.results(), QStringList{"Giriş/Başlarken"});
    }

    // The index takes in a stored page beside the window: a search made at
    // once, before the window has had a turn, still finds the new text, and
    // closing the window right after a post waits for the update and loses
    // nothing.
    void storedPageFoundAtOnce() {
        Scene s;
        s.clickNode(s.node("Giriş", "Başlarken"));
        testsupport::typeInPage(s.window(), " yakutlar");
        QVERIFY(s.table()->isEditing());
        testsupport::idle();
        testsupport::clickButton(*s.form, QStringLiteral("BtnKaydet"));
        QVERIFY(!s.table()->isEditing());
        s.action("KitapAra1")->trigger();
        s.box()->setText(QStringLiteral("yakut*"));
        s.controller()->searchNow();
        QCOMPARE(s.results(), QStringList{"Giriş/Başlarken"});

        s.clickNode(s.node("Giriş", "Başlarken"));
        testsupport::typeInPage(s.window(), " elmaslar");
        QVERIFY(s.table()->isEditing());
        testsupport::idle();
        testsupport::clickButton(*s.form, QStringLiteral("BtnKaydet"));
        QVERIFY(s.form->close());
        s.form = std::make_unique<TForm1>();
        s.showWindow();
        QTRY_VERIFY_WITH_TIMEOUT(s.controller()->isReady(), 20000);
        s.action("KitapAra1")->trigger();
        s.search("elmas*");
        QCOMPARE(s.results(), QStringList{"Giriş/Başlarken"});
    }

    // Another program's write: the page's new text is found, its old text
    // is not.
    void otherWriterSeen() {
        Scene s;
        s.action("KitapAra1")->trigger();
        s.search("merhaba");
        QCOMPARE(s.results(), QStringList{"Giriş/Başlarken"});
        {
            data::SqliteDb db;
            QCOMPARE(db.open(s.ws.bookPath()), SQLITE_OK);
            db.key(testsupport::bookPassword.toUtf8());
            data::SqliteStatement update(
                db, "UPDATE Sarmalkent SET Aciklama = ?1 WHERE Altkonu = 'Başlarken'");
            update.bind(1, rtfPage("safir taşı"));
            update.step();
        }
        s.search("merhaba");
        QCOMPARE(s.results(), QStringList{});
        s.search("safir");
        QCOMPARE(s.results(), QStringList{"Giriş/Başlarken"});
    }

    // While the first build goes on, the status bar shows its progress, and
    // a search says that the index is being prepared and lists what it has;
    // once the build is done the search is made again over every page.
    void searchDuringFirstBuild() {
        // The build stops after its first batch until the test lets it go.
        std::atomic<bool> release{false};
        struct Unhook {
            ~Unhook() { search::IndexBuilder::setBetweenBatchesForTests({}); }
        } unhook;
        search::IndexBuilder::setBetweenBatchesForTests(
            [&release](qint64 built, const std::function<bool()>& stopping) {
                while (built >= search::IndexBuilder::batchPages && !release && !stopping())
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        QList<testsupport::Page> pages;
        for (int i = 0; i < 3 * search::IndexBuilder::batchPages; ++i)
            pages << testsupport::Page{
                QStringLiteral("Konu"), QStringLiteral("Sayfa %1").arg(i, 3, 10, QLatin1Char('0')),
                rtfPage(i == 250 ? QStringLiteral("ortaksöz sonsöz") : QStringLiteral("ortaksöz"))};
        Scene s(pages, false);
        QTRY_COMPARE_WITH_TIMEOUT(s.panel(2), QStringLiteral("Arama dizini hazırlanıyor: %33"),
                                  20000);
        QVERIFY(!s.controller()->isReady());
        const QString preparing =
            QStringLiteral("\nArama dizini hazırlanıyor; şimdilik bulunanlar gösteriliyor.");
        s.action("KitapAra1")->trigger();
        s.search("ortaksoz");
        QCOMPARE(s.list()->count(), search::IndexBuilder::batchPages);
        QCOMPARE(s.results().first(), QStringLiteral("Konu/Sayfa 000"));
        QCOMPARE(s.count(), QStringLiteral("100 sayfada 100 sonuç") + preparing);
        s.search("sonsoz");
        QCOMPARE(s.results(), QStringList{});
        QCOMPARE(s.count(), QStringLiteral("Bulunamadı.") + preparing);
        // Browsing goes on meanwhile.
        s.clickNode(s.node("Konu", "Sayfa 250"));
        QCOMPARE(s.page(), QStringLiteral("ortaksöz sonsöz"));

        release = true;
        QTRY_VERIFY_WITH_TIMEOUT(s.controller()->isReady(), 20000);
        QCOMPARE(s.panel(2), QStringLiteral("Arama dizini hazır."));
        QCOMPARE(s.results(), QStringList{"Konu/Sayfa 250"});
        QCOMPARE(s.count(), QStringLiteral("1 sayfada 1 sonuç"));
    }

    // When every page matches, the first screen shows before the counts;
    // the counts follow, and the list then holds its first thousand pages.
    // With Turkish letters told apart, each page is read to be counted.
    void countsFollowFirstScreen() {
        QList<testsupport::Page> pages;
        for (int i = 0; i < 1200; ++i)
            pages << longPage(QStringLiteral("Konu %1").arg(i / 100, 2, 10, QLatin1Char('0')),
                              QStringLiteral("Sayfa %1").arg(i, 4, 10, QLatin1Char('0')),
                              QStringLiteral("güneş ve ışık"));
        Scene s(pages);
        QSignalSpy counted(s.controller(), &search::SearchController::counted);
        s.searchLettersApart(QStringLiteral("ışık"));
        QVERIFY(s.controller()->counting());
        QVERIFY2(s.count().startsWith(QStringLiteral("Sonuçlar sayılıyor")), qPrintable(s.count()));
        QCOMPARE(s.list()->count(), 50);
        QCOMPARE(s.results().first(), QStringLiteral("Konu 00/Sayfa 0000"));
        // The panel takes keys while counting.
        s.list()->setCurrentRow(3);
        QVERIFY(counted.wait(20000));
        QCOMPARE(s.count(), QStringLiteral("1200 sayfada 1200 sonuç (ilk 1000 sayfa listelendi)"));
        QCOMPARE(s.list()->count(), 1000);
        QCOMPARE(s.list()->currentRow(), 3);
        QCOMPARE(s.results().at(999), QStringLiteral("Konu 09/Sayfa 0999"));
    }

    // With Turkish letters told apart the counts are made on a worker: the
    // window takes keys and clicks while they are under way, and a new query
    // stops the old count at once, so that its figures never show.
    void countingOnWorker() {
        // The count holds after its first step until the test lets it go.
        std::atomic<bool> release{false};
        std::atomic<int> held{0};
        struct Unhook {
            ~Unhook() { search::CountWorker::setBetweenStepsForTests({}); }
        } unhook;
        search::CountWorker::setBetweenStepsForTests(
            [&](qint64, const std::function<bool()>& stopping) {
                ++held;
                while (!release && !stopping())
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
            });
        QList<testsupport::Page> pages;
        for (int i = 0; i < 600; ++i)
            pages << longPage(QStringLiteral("Konu %1").arg(i / 100),
                              QStringLiteral("Sayfa %1").arg(i, 3, 10, QLatin1Char('0')),
                              i % 3 ? QStringLiteral("ışık") : QStringLiteral("ışık güneş"));
        Scene s(pages);
        QSignalSpy counted(s.controller(), &search::SearchController::counted);
        s.searchLettersApart(QStringLiteral("ışık"));
        QVERIFY(s.controller()->counting());
        QTRY_VERIFY_WITH_TIMEOUT(held > 0, 10000);
        // The window goes on: keys move the chosen line.
        QVERIFY2(s.count().startsWith(QStringLiteral("Sonuçlar sayılıyor")), qPrintable(s.count()));
        s.list()->setFocus();
        s.list()->setCurrentRow(0);
        s.key(s.list(), Qt::Key_Down);
        s.key(s.list(), Qt::Key_Down);
        QCOMPARE(s.list()->currentRow(), 2);
        QVERIFY(s.controller()->counting());
        QCOMPARE(counted.count(), 0);

        // A new query while the old count is held: the old one ends at once.
        held = 0;
        s.box()->setText(QStringLiteral("güneş"));
        s.controller()->searchNow();
        QTRY_VERIFY_WITH_TIMEOUT(held > 0, 10000);
        release = true;
        QVERIFY2(counted.wait(20000), qPrintable(s.count()));
        QCOMPARE(s.count(), QStringLiteral("200 sayfada 200 sonuç"));
        QCOMPARE(s.list()->count(), 200);
        // Nothing of the first count follows.
        QTest::qWait(500);
        QCOMPARE(counted.count(), 1);
        QCOMPARE(s.count(), QStringLiteral("200 sayfada 200 sonuç"));
        QCOMPARE(s.results().at(1), QStringLiteral("Konu 0/Sayfa 003"));
    }

    // The panel comes back after a restart as it was left: shown, where it
    // was docked, its size, and the letters option.
    void panelKeptThroughRestart() {
        Scene s;
        s.action("KitapAra1")->trigger();
        s.find<QCheckBox>(QStringLiteral("TurkceHarfler"))->click();
        auto* dock = s.find<QDockWidget>(QStringLiteral("AramaPaneli"));
        s.window().addDockWidget(Qt::RightDockWidgetArea, dock);
        s.window().resizeDocks({dock}, {260}, Qt::Horizontal);
        QTRY_COMPARE(dock->width(), 260);
        const int width = dock->width();
        QVERIFY(s.form->close());
        QCOMPARE(s.value("Arama", "Goster"), QStringLiteral("1"));
        QCOMPARE(s.value("Arama", "TurkceHarfler"), QStringLiteral("0"));
        QCOMPARE(s.value("Arama", "Yer"), QString::number(int(Qt::RightDockWidgetArea)));
        QCOMPARE(s.value("Arama", "Boyut"), QString::number(width));

        s.form = std::make_unique<TForm1>();
        s.showWindow();
        dock = s.find<QDockWidget>(QStringLiteral("AramaPaneli"));
        QVERIFY(dock->isVisible());
        QVERIFY(!dock->isFloating());
        QCOMPARE(s.window().dockWidgetArea(dock), Qt::RightDockWidgetArea);
        QVERIFY(!s.find<QCheckBox>(QStringLiteral("TurkceHarfler"))->isChecked());
        QTRY_COMPARE(dock->width(), width);
        // Hidden again, it stays hidden at the next start.
        dock->close();
        QVERIFY(s.form->close());
        QCOMPARE(s.value("Arama", "Goster"), QStringLiteral("0"));
        QCOMPARE(s.value("Arama", "Boyut"), QString::number(width));
    }
};

SK_TEST_MAIN(TestSearchPanel)
#include "test_searchpanel.moc"
