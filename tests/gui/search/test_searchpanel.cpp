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
#include "search/searchcontroller.h"

#include <QCheckBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include <sqlcipher/sqlite3.h>

using testsupport::rtfPage;

namespace {

struct Scene : testsupport::BookScene {
    Scene() : BookScene(Later{}) {
        makeBook({{"Giriş", "Başlarken", rtfPage("Merhaba dünya")},
                  {"Giriş", "Kurulum", rtfPage("Kurulum adımları: ZÜMRÜT yüzük")},
                  {"Biçim", "Kalın", rtfPage("kalın yazı ve zümrüt, bir zümrüt daha")}});
        openWindow();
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
    QString selected() const { return editor()->textCursor().selectedText(); }
    QString shown() const { return testsupport::highlighted(window()); }
    void key(QWidget* into, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(into, Qt::Key(key), modifiers);
    }
};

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
};

SK_TEST_MAIN(TestSearchPanel)
#include "test_searchpanel.moc"
