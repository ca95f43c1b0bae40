// "Sayfa Bilgisi" through the real main window: the command in the "Düzen"
// menu, its dialog for the selection and for the whole page, and the status
// bar's count panel that follows the page once typing pauses.

#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "editor/pageinfocontroller.h"
#include "guifixture.h"
#include "platform/messagedlg.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

using testsupport::Page;

namespace {

// Two paragraphs: 9 words, 58 characters, 49 without blanks.
QByteArray firstPage() {
    return "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
           "\\'ddstanbul'da 3,5 g\\'fcn kald\\'fdk.\\par "
           "Sonra -- \\'fc\\'e7 ki\\'fei -- eve d\\'f6nd\\'fck!\\par}";
}

QList<Page> fixturePages() {
    return {{"Giriş", "Gezi", firstPage()}, {"Giriş", "Kısa", testsupport::rtfPage("tek sözcük")}};
}

struct Scene : testsupport::BookScene {
    Scene() : BookScene(fixturePages(), Show::Active) { open("Gezi"); }
    void open(const QString& subtopic) const {
        clickNode(testsupport::subtopicNode(*form, subtopic));
    }
    QTimer* pause() const {
        return form->findChild<QTimer*>(QStringLiteral("SayfaBilgisiBekleme"));
    }
    // Waits until the count panel shows the text.
    bool panelShows(const QString& text) const {
        return QTest::qWaitFor([&] { return panel(4) == text; }, 5000);
    }
    // Runs "Sayfa Bilgisi" and reads the dialog's figures: the scope line,
    // then words, characters, characters without blanks and paragraphs.
    QStringList pageInfo() {
        QStringList read;
        QTimer::singleShot(0, form.get(), [&] {
            auto* dialog = qobject_cast<TSayfaBilgisiDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Sayfa Bilgisi"));
            for (const char* name :
                 {"LblKapsam", "LblSozcuk", "LblKarakter", "LblKarakterBosluksuz", "LblParagraf"})
                read << dialog->findChild<QLabel*>(QLatin1String(name))->text();
            QTest::mouseClick(dialog->BtnTamam, Qt::LeftButton);
        });
        auto* menu = form->findChild<QMenu*>(QStringLiteral("Dzen1"));
        QAction* item = action(QStringLiteral("SayfaBilgisi1"));
        [&] {
            QVERIFY(menu && item && menu->actions().contains(item));
            testsupport::idle();
            QVERIFY(item->isEnabled());
        }();
        item->trigger();
        return read;
    }
};

} // namespace

class TestPageInfo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    void commandInTheEditMenu() {
        Scene s;
        QAction* item = s.action(QStringLiteral("SayfaBilgisi1"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("Sayfa Bilgisi ..."));
        const QList<QAction*> items = s.find<QMenu>(QStringLiteral("Dzen1"))->actions();
        // The last group but the spelling switch's, which closes the menu.
        const qsizetype at = items.indexOf(item);
        QCOMPARE(at, items.size() - 3);
        QVERIFY(items.at(at - 1)->isSeparator());
        QVERIFY(items.at(at + 1)->isSeparator());
        QCOMPARE(items.last()->objectName(), QStringLiteral("YazimDenetimi1"));
    }

    // The whole page when nothing is selected; otherwise only the selection.
    void dialogCountsSelectionOrPage_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("whole page")
            << 0 << 0 << QStringList{"Sayfanın tamamı", "9", "58", "49", "2"};
        // "3,5 gün" and "kaldık." selected.
        QTest::newRow("selection in a paragraph")
            << 12 << 27 << QStringList{"Seçili metin", "3", "15", "13", "1"};
        // "kaldık." to "Sonra --".
        QTest::newRow("selection over two paragraphs")
            << 20 << 36 << QStringList{"Seçili metin", "2", "15", "14", "2"};
        QTest::newRow("everything selected")
            << 0 << -1 << QStringList{"Seçili metin", "9", "58", "49", "2"};
    }
    void dialogCountsSelectionOrPage() {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, expected);
        Scene s;
        if (to < 0) {
            s.form->Yazi->selectAll();
        } else if (from != to) {
            QTextCursor cursor = s.form->Yazi->textCursor();
            cursor.setPosition(from);
            cursor.setPosition(to, QTextCursor::KeepAnchor);
            s.form->Yazi->setTextCursor(cursor);
        }
        QCOMPARE(s.pageInfo(), expected);
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // Large figures are grouped as Turkish writes them.
    void largeFiguresAreGrouped() {
        Scene s;
        s.form->Yazi->selectAll();
        QString text;
        for (int i = 0; i < 1200; ++i)
            text += QStringLiteral("söz ");
        s.form->Yazi->insertPlainText(text);
        s.form->Yazi->moveCursor(QTextCursor::Start);
        QCOMPARE(s.pageInfo(), (QStringList{"Sayfanın tamamı", "1.200", "4.800", "3.600", "1"}));
    }

    // The count panel stands right of the four panels and shows the page's
    // words and characters; typing leaves it alone until typing pauses.
    void statusPanelFollowsThePageAfterAPause() {
        Scene s;
        auto* bar = s.find<QStatusBar>(QStringLiteral("StatusBar1"));
        auto* clock = s.find<QLabel>(QStringLiteral("StatusPanel3"));
        auto* count = s.find<QLabel>(QStringLiteral("StatusPanel4"));
        QVERIFY(bar && clock && count);
        QCOMPARE(count->parentWidget(), bar);
        QVERIFY(count->geometry().left() >= clock->geometry().right());
        QVERIFY(s.panelShows(QStringLiteral("  Sözcük: 9  Karakter: 58")));

        QVERIFY(s.pause());
        QCOMPARE(s.pause()->interval(), PageInfoController::pauseMilliseconds);
        s.form->Yazi->setFocus();
        s.form->Yazi->moveCursor(QTextCursor::End);
        testsupport::typeText(s.form->Yazi, QStringLiteral(" Çok güzeldi"));
        // Right after typing nothing has been counted yet.
        QCOMPARE(s.panel(4), QStringLiteral("  Sözcük: 9  Karakter: 58"));
        QVERIFY(s.pause()->isActive());
        // The new text is a paragraph of its own after the page's last.
        QVERIFY(s.panelShows(QStringLiteral("  Sözcük: 11  Karakter: 70")));

        // Another page: its own count.
        testsupport::idle();
        testsupport::clickButton(*s.form, QStringLiteral("BtnKaydet"));
        s.open(QStringLiteral("Kısa"));
        QVERIFY(s.panelShows(QStringLiteral("  Sözcük: 2  Karakter: 10")));
    }
};

SK_TEST_MAIN(TestPageInfo)
#include "test_pageinfo.moc"
