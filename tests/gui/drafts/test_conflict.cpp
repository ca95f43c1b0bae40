// A page changed by another program since it was read, met by "Kaydet", by
// a move to another page or by the save question at closing: the typed text
// is never lost and the other program's text never overwritten unasked. The
// default keeps both (the typed text as a new subtopic of the same topic,
// shown in the tree); the other version can be seen beside the typed text;
// the typed text is thrown away only when asked twice; backing out keeps the
// page being edited, and moving on always works once a choice is made.

#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/messagedlg.h"

#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidgetItem>

using testsupport::BookScene;
using testsupport::DialogScript;
using namespace platform;

namespace {

// Another program stores the page with the subtopic.
void otherStores(const BookScene& s, const QString& subtopic, const QByteArray& page) {
    data::BookTable other;
    other.setFileName(s.ws.bookPath());
    other.setPassword(s.password());
    other.open();
    other.gotoBookmark(other.find(QStringLiteral("Giriş"), subtopic));
    other.edit();
    other.setFieldValue(QStringLiteral("Aciklama"), page);
    other.post();
}

QString keptName() {
    return QStringLiteral("Başlarken (çakışma) ") +
           QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// The read-only comparison shows the other program's page on the left and
// the typed text on the right; it is closed with "Kapat".
DialogScript::Step checkComparison() {
    return [](QWidget* dialog) {
        auto* left = dialog->findChild<QTextEdit*>(QStringLiteral("SolSayfa"));
        auto* right = dialog->findChild<QTextEdit*>(QStringLiteral("SagSayfa"));
        QVERIFY(left && right);
        QVERIFY(left->isReadOnly() && right->isReadOnly());
        QVERIFY(left->toPlainText().contains("baskasi"));
        QVERIFY(right->toPlainText().contains("Benim metnim"));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("BtnKapat")),
                          Qt::LeftButton);
    };
}

} // namespace

class TestConflict : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    void choices_data() {
        QTest::addColumn<QString>("how");        // what meets the conflict
        QTest::addColumn<QList<int>>("answers"); // the boxes' answers in turn
        QTest::addColumn<bool>("compared");      // the comparison was shown
        QTest::addColumn<QString>("outcome");    // kept, discarded or editing
        QTest::newRow("Kaydet, default keeps both")
            << "kaydet" << QList<int>{mbYes} << false << "kept";
        QTest::newRow("move, default keeps both") << "move" << QList<int>{mbYes} << false << "kept";
        QTest::newRow("closing, Evet then keep both")
            << "close" << QList<int>{mbYes, mbYes} << false << "kept";
        QTest::newRow("show the other version, then back out")
            << "kaydet" << QList<int>{mbRetry, mbCancel} << true << "editing";
        QTest::newRow("show, then keep both")
            << "kaydet" << QList<int>{mbRetry, mbYes} << true << "kept";
        QTest::newRow("discard, confirmed")
            << "kaydet" << QList<int>{mbNo, mbYes} << false << "discarded";
        QTest::newRow("discard on a move, confirmed")
            << "move" << QList<int>{mbNo, mbYes} << false << "discarded";
        QTest::newRow("discard, not confirmed, back out")
            << "kaydet" << QList<int>{mbNo, mbNo, mbCancel} << false << "editing";
        QTest::newRow("closing, Evet then back out")
            << "close" << QList<int>{mbYes, mbCancel} << false << "editing";
    }
    void choices() {
        QFETCH(QString, how);
        QFETCH(QList<int>, answers);
        QFETCH(bool, compared);
        QFETCH(QString, outcome);
        BookScene s;
        TForm1& form = s.window();
        testsupport::typeInPage(form, "Benim metnim ");
        otherStores(s, QStringLiteral("Başlarken"), testsupport::rtfPage("baskasi"));
        DialogScript script;
        if (compared)
            script.then(QStringLiteral("SayfaKarsilastirDlg"), checkComparison());
        for (int answer : answers)
            setNextAnswer(answer);
        testsupport::idle();
        if (how == "kaydet")
            testsupport::clickButton(form, QStringLiteral("BtnKaydet"));
        else if (how == "move")
            s.clickNode(s.node("Biçim", "Kalın"));
        else
            form.close();
        QCOMPARE(script.done(), compared ? 1 : 0);
        // The choice was offered, in Turkish, with the name the text would get.
        const auto& shown = shownMessages();
        const int first = how == "close" ? 1 : 0;
        QVERIFY(shown.size() > first);
        QVERIFY(shown[first].text.contains("başka bir program"));
        QVERIFY(shown[first].text.contains(keptName()));
        // The other program's text is never overwritten.
        QVERIFY(s.storedPage("Başlarken").contains("baskasi"));
        QVERIFY(!s.storedPage("Başlarken").contains("Benim metnim"));
        if (how == "close") {
            QCOMPARE(form.isVisible(), outcome == "editing");
            if (outcome == "kept") {
                QVERIFY(s.storedPage(keptName()).contains("Benim metnim"));
                return;
            }
        }
        if (outcome == "kept") {
            QVERIFY(s.storedPage(keptName()).contains("Benim metnim"));
            QVERIFY(s.storedPairs().contains(testsupport::NamePair("Giriş", keptName())));
            QVERIFY(s.node("Giriş", keptName()));
            QCOMPARE(s.state(), data::TableState::Browse);
            QCOMPARE(testsupport::highlighted(form),
                     how == "move" ? QStringLiteral("Biçim/Kalın") : "Giriş/" + keptName());
        } else if (outcome == "discarded") {
            QCOMPARE(s.storedPage(keptName()), QByteArray("<missing>"));
            QVERIFY(!s.node("Giriş", keptName()));
            QCOMPARE(s.state(), data::TableState::Browse);
            if (how == "kaydet")
                QVERIFY(s.page().contains("baskasi"));
        } else {
            // Backed out: the page stays being edited, with the typed text.
            QCOMPARE(s.state(), data::TableState::Edit);
            QVERIFY(s.page().contains("Benim metnim"));
            QCOMPARE(s.storedPage(keptName()), QByteArray("<missing>"));
            QCOMPARE(testsupport::highlighted(form), QStringLiteral("Giriş/Başlarken"));
        }
        // Moving to another page afterwards works; a page still being edited
        // gets the choice again, and its default keeps both.
        clearShownMessages();
        setNextAnswer(mbYes);
        s.clickNode(s.node("Biçim", "Kalın"));
        QCOMPARE(testsupport::highlighted(form), QStringLiteral("Biçim/Kalın"));
        QCOMPARE(form.Table1->fieldText("Altkonu"), QStringLiteral("Kalın"));
        QCOMPARE(shownMessages().size(), outcome == "editing" ? 1 : 0);
        if (outcome == "editing")
            QVERIFY(s.storedPage(keptName()).contains("Benim metnim"));
        clearAnswers();
    }

    // Two conflicts of the same page on one day keep two pages.
    void secondConflictGetsANameOfItsOwn() {
        BookScene s;
        TForm1& form = s.window();
        for (const char* text : {"Birinci ", "Ikinci "}) {
            testsupport::clickNode(form, s.node("Giriş", "Başlarken"));
            testsupport::typeInPage(form, text);
            // Each time another text: the same bytes again would be no change.
            otherStores(s, QStringLiteral("Başlarken"),
                        testsupport::rtfPage(QStringLiteral("baskasi ") + text));
            setNextAnswer(mbYes);
            testsupport::idle();
            testsupport::clickButton(form, QStringLiteral("BtnKaydet"));
        }
        QVERIFY(s.storedPage(keptName()).contains("Birinci "));
        QVERIFY(!s.storedPage(keptName()).contains("Ikinci "));
        QVERIFY(s.storedPage(keptName() + " (2)").contains("Ikinci "));
        QVERIFY(s.storedPage("Başlarken").contains("baskasi"));
        QVERIFY(s.node("Giriş", keptName() + " (2)"));
    }
};

SK_TEST_MAIN(TestConflict)
#include "test_conflict.moc"
