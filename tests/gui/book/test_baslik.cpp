// The new topic dialog through its real widgets, over a main window on a small
// book: adding and renaming pages, the boxes' enabled state at idle, the
// empty-name and duplicate-name refusals, closing, and the main window's page
// typed before the dialog was opened.

#include "app/kitap.h"
#include "book/baslik.h"
#include "book/topictree.h"
#include "bound/dbedit.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/messagedlg.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <utility>

using testsupport::bookPassword;
using testsupport::BookScene;
using testsupport::button;
using testsupport::clickButton;
using testsupport::idle;
using testsupport::Page;
using testsupport::pathOf;
using testsupport::tree;
using testsupport::treeLines;

namespace {

// Subtopic names typed by the tests stay within Latin-1, which is what
// QTest::keyClicks can type.
QList<Page> fixturePages() {
    // Three pages under two topics, in stored order. Page one, Giriş/Önsöz, is the current record
    // when a test starts; Kurulum beside it lets tests rename past a sibling and collide with one.
    // Changing the names or their order breaks the expected lists written out below.
    return {{"Giriş", "Önsöz", testsupport::rtfPage("bir")},
            {"Giriş", "Kurulum", testsupport::rtfPage("iki")},
            {"Biçim", "Renk", testsupport::rtfPage("uc")}};
}

using Pair = testsupport::NamePair;

// Taken from the pages themselves, so a test can write its expected book as these pairs plus the
// ones it added. The comparison is by position, not just by content.
QList<Pair> fixturePairs() {
    QList<Pair> pairs;
    for (const Page& page : fixturePages())
        pairs << Pair(page.konu, page.altkonu);
    return pairs;
}

// The result is null when the dialog has no such box, and the callers use it unchecked, so the
// object names must match those the dialog sets.
bound::DBEdit* box(TFrmBaslik& dialog, const char* name) {
    return dialog.findChild<bound::DBEdit*>(QLatin1String(name));
}

// Types as a person would, then lets the idle work run.
void type(bound::DBEdit* into, const QString& text) {
    testsupport::typeText(into, text);
    // The subtopic box is enabled or disabled only in the idle work, so text typed into it
    // straight after the topic would otherwise find it still disabled.
    idle();
}

// Goes through real key events, so the bound box reports an edit just as it does for a user.
// Backspace empties the selected text first because an empty replacement sends no keys:
// retype(box, "") has to leave the box blank.
void retype(bound::DBEdit* into, const QString& text) {
    into->selectAll();
    QTest::keyClick(into, Qt::Key_Backspace);
    type(into, text);
}

QColor baseOf(QWidget* widget) {
    // A palette keeps a separate colour for each state, and a disabled box is painted from the
    // Disabled group. Reading the Active group there would miss the grey.
    return widget->palette().color(widget->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::Base);
}

// What is drawn inside the box's frame, away from its text.
QColor drawnBase(QWidget* widget) {
    // Samples one pixel five columns in from the right edge at half height; for an image of 100 by
    // 20 that is (95, 10). It holds only while the box's text is too short to reach that far.
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() - 5, image.height() / 2);
}

} // namespace

// Each test builds its own book and windows, so no test depends on the pages another one left
// behind.
class TestBaslik : public QObject {
    Q_OBJECT

    // One book, its main window and the dialog, shown without a modal loop.
    struct Scene : testsupport::BookScene {
        // Being a member of the derived struct, the dialog is destroyed before the main window in
        // the base, whose table it works on.
        std::unique_ptr<TFrmBaslik> dialog;

        // The dialog is given the main window's own table, not a copy, so both windows share one
        // current record and one edit state. FrmBaslik is set as well because the main window's
        // BtnYeni has to bring up this same dialog.
        Scene() : BookScene(fixturePages(), Show::Hidden) {
            dialog = std::make_unique<TFrmBaslik>(form->Table1);
            FrmBaslik = dialog.get();
        }
        // Plain show() returns at once, so the test can go on clicking; the idle run then brings
        // the boxes and buttons to their proper enabled state. It may be called again after the
        // dialog was closed.
        void show() {
            form->show();
            dialog->show();
            idle();
        }
        bound::DBEdit* topic() { return box(*dialog, "DBEdit1"); }
        bound::DBEdit* subtopic() { return box(*dialog, "DBEdit2"); }
    };

private Q_SLOTS:
    // Qt Test runs this before every test and every data row. The tests count the shown messages
    // from zero, so none may remain from the row before.
    void init() { testsupport::clearDialogs(); }

    void looksAsDesigned() {
        Scene s;
        TFrmBaslik& d = *s.dialog;
        QCOMPARE(d.windowTitle(), QStringLiteral("Başlık Girişi"));
        // Size and position are read while the dialog is still hidden, before a window manager can
        // alter them.
        QCOMPARE(d.size(), QSize(283, 120));
        QCOMPARE(d.pos(), QPoint(332, 215));
        QVERIFY(d.isHidden());
        QCOMPARE(d.findChild<QLabel*>("Label1")->text(), QStringLiteral("Yeni konu adı girin"));
        QCOMPARE(d.findChild<QLabel*>("Label2")->text(),
                 QStringLiteral("Yeni  alt konu adı girin"));
        QCOMPARE(button(d, "BtnYeni1")->toolTip(), QStringLiteral("Yeni konu"));
        QCOMPARE(button(d, "BtnYeni2")->toolTip(), QStringLiteral("Yeni alt konu"));
        QVERIFY(!button(d, "BtnYeni1")->icon().isNull());
        QCOMPARE(button(d, "BtnKaydet")->text(), QStringLiteral("Kaydet"));
        QVERIFY(!button(d, "BtnKaydet")->isEnabled());
        QCOMPARE(button(d, "BtnIptal")->text(), QStringLiteral("İptal"));
        auto* carried = d.findChild<QLineEdit*>("Edit1");
        QVERIFY(carried && carried->isHidden());
        QCOMPARE(carried->focusPolicy(), Qt::NoFocus);

        // The boxes show the table's current record even while the main
        // window has a topic node selected, and the focus starts in the topic.
        s.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
        // This is Biçim, while the current record is still Giriş/Önsöz. Boxes filled from the
        // highlighted node would therefore show a different topic from the one checked below.
        QTreeWidgetItem* topic = tree(*s.form)->topLevelItem(1);
        testsupport::clickNode(*s.form, topic);
        QCOMPARE(testsupport::highlighted(*s.form), topic->text(0));
        s.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(s.topic()->text(), QStringLiteral("Giriş"));
        QCOMPARE(s.subtopic()->text(), QStringLiteral("Önsöz"));
        // Focus can arrive a little after the window becomes active, so the comparison is retried
        // instead of made once.
        QTRY_COMPARE(QApplication::focusWidget(), s.topic());
    }

    void addsATopicWithTwoSubtopics() {
        Scene s;
        s.show();
        clickButton(*s.dialog, "BtnYeni1");
        QCOMPARE(s.table()->state(), data::TableState::Insert);
        type(s.topic(), "Ekler");
        type(s.subtopic(), "Tablolar");
        clickButton(*s.dialog, "BtnKaydet");
        QCOMPARE(s.table()->state(), data::TableState::Browse);
        QCOMPARE(pathOf(s.tree()->currentItem()), QStringLiteral("Ekler/Tablolar"));

        // "Yeni alt konu" carries the topic into the new record; Enter stores.
        clickButton(*s.dialog, "BtnYeni2");
        QCOMPARE(s.topic()->text(), QStringLiteral("Ekler"));
        QCOMPARE(s.subtopic()->text(), QString());
        type(s.subtopic(), "Resimler");
        QTest::keyClick(s.subtopic(), Qt::Key_Return);

        // Return must store the record yet leave the dialog open, so that further subtopics can
        // follow.
        QCOMPARE(s.table()->state(), data::TableState::Browse);
        QVERIFY(s.dialog->isVisible());
        QCOMPARE(treeLines(*s.form),
                 (QStringList{"Giriş", "Giriş/Önsöz", "Giriş/Kurulum", "Biçim", "Biçim/Renk",
                              "Ekler", "Ekler/Tablolar", "Ekler/Resimler"}));
        QCOMPARE(pathOf(s.tree()->currentItem()), QStringLiteral("Ekler/Resimler"));
        // The tree and the stored pairs are compared separately: a node could appear without its
        // record having been stored, or the other way round.
        QCOMPARE(s.storedPairs(),
                 (fixturePairs() + QList<Pair>{{"Ekler", "Tablolar"}, {"Ekler", "Resimler"}}));
        QVERIFY(platform::shownMessages().isEmpty());
    }

    void renamingASubtopicMovesItsNodeLast() {
        Scene s;
        s.show();
        retype(s.subtopic(), "Sunu");
        // Typing in a bound box is enough to put the browsing table into Edit; no button is
        // pressed first.
        QCOMPARE(s.table()->state(), data::TableState::Edit);
        clickButton(*s.dialog, "BtnKaydet");
        // Önsöz becomes Sunu and its node goes behind Kurulum, the last under Giriş. The record
        // itself does not move: it is still the first of the stored pairs, so the two orders
        // differ from here on.
        QCOMPARE(treeLines(*s.form),
                 (QStringList{"Giriş", "Giriş/Kurulum", "Giriş/Sunu", "Biçim", "Biçim/Renk"}));
        QCOMPARE(pathOf(s.tree()->currentItem()), QStringLiteral("Giriş/Sunu"));
        QCOMPARE(s.storedPairs().first(), Pair("Giriş", "Sunu"));
        // The page itself is untouched.
        QVERIFY(s.form->findChild<bound::DBRichEdit*>("Yazi")->toPlainText().contains("bir"));
    }

    void subtopicBoxFollowsTheTopicBoxAtIdle() {
        Scene s;
        s.show();
        clickButton(*s.dialog, "BtnYeni1");
        idle();
        QVERIFY(!s.subtopic()->isEnabled());
        // The palette says which colour is asked for, the pixel which one is painted. A style can
        // draw a disabled box in a colour of its own, so one check does not cover the other.
        QCOMPARE(baseOf(s.subtopic()), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(drawnBase(s.subtopic()), QColor(0xC0, 0xC0, 0xC0));

        // Uses keyClicks directly because type() would run the idle work itself, and the next line
        // needs the state before it: the topic has text but the subtopic box is still disabled.
        QTest::keyClicks(s.topic(), "E");
        QVERIFY(!s.subtopic()->isEnabled());
        idle();
        QVERIFY(s.subtopic()->isEnabled());
        QCOMPARE(baseOf(s.subtopic()), QColor(Qt::white));
        QCOMPARE(drawnBase(s.subtopic()), QColor(Qt::white));

        // Clearing the topic closes the subtopic box again; it keeps its text.
        type(s.subtopic(), "Alt");
        retype(s.topic(), "");
        QVERIFY(!s.subtopic()->isEnabled());
        QCOMPARE(baseOf(s.subtopic()), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(s.subtopic()->text(), QStringLiteral("Alt"));
    }

    void kaydetIsOfferedWhileARecordIsPending() {
        Scene s;
        s.show();
        QVERIFY(!button(*s.dialog, "BtnKaydet")->isEnabled());
        // One typed letter moves the table to Edit, and the next idle run enables the button from
        // that; after storing, the same path disables it again.
        QTest::keyClicks(s.subtopic(), "x");
        idle();
        QVERIFY(button(*s.dialog, "BtnKaydet")->isEnabled());
        clickButton(*s.dialog, "BtnKaydet");
        idle();
        QVERIFY(!button(*s.dialog, "BtnKaydet")->isEnabled());
        // A new record is pending even though both boxes are empty, so the button is enabled here.
        // Empty names are refused when it is clicked, not by greying it out.
        clickButton(*s.dialog, "BtnYeni1");
        idle();
        QVERIFY(button(*s.dialog, "BtnKaydet")->isEnabled());
    }

    void emptyNamesAreRefused_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("subtopic");
        QTest::addColumn<bool>("refused");
        QTest::newRow("empty topic") << ""
                                     << "Alt" << true;
        QTest::newRow("empty subtopic") << "Konu"
                                        << "" << true;
        QTest::newRow("both empty") << ""
                                    << "" << true;
        // A name of blanks would show as an empty row in the tree.
        QTest::newRow("blanks only") << "  "
                                     << " " << true;
        QTest::newRow("blank subtopic") << "Konu"
                                        << "   " << true;
        // Blanks count only when a name has nothing else. Here the names pass and are stored
        // exactly as typed, " Konu " and " Alt", without trimming.
        QTest::newRow("blanks around a name") << " Konu "
                                              << " Alt" << false;
    }
    void emptyNamesAreRefused() {
        QFETCH(QString, topic);
        QFETCH(QString, subtopic);
        QFETCH(bool, refused);
        Scene s;
        s.show();
        clickButton(*s.dialog, "BtnYeni1");
        // A subtopic can only be typed while the topic box has text.
        type(s.topic(), topic.isEmpty() ? QStringLiteral("x") : topic);
        type(s.subtopic(), subtopic);
        // For the row "empty topic" the box held "x" while Alt was typed; now the x is removed.
        // The subtopic box becomes disabled but keeps Alt, so the topic is the only name missing.
        if (topic.isEmpty())
            retype(s.topic(), "");
        clickButton(*s.dialog, "BtnKaydet");

        if (!refused) {
            QVERIFY(platform::shownMessages().isEmpty());
            QCOMPARE(s.storedPairs().last(), Pair(topic, subtopic));
            return;
        }
        QCOMPARE(platform::shownMessages().size(), 1);
        const platform::ShownMessage& box = platform::shownMessages().first();
        QCOMPARE(box.text, QStringLiteral("Konu ve Alt Konu bölümleri boş olamaz !"));
        QVERIFY(box.type == platform::MsgDlgType::Custom);
        QCOMPARE(box.caption, QStringLiteral("Sarmalkent 2.3"));
        QCOMPARE(box.buttons, int(platform::mbOK));
        // The refusal leaves the record in Insert, so the user can complete it. The stored pairs
        // below do not contain it while it is pending.
        QCOMPARE(s.table()->state(), data::TableState::Insert);
        QVERIFY(s.dialog->isVisible());
        QCOMPARE(s.storedPairs(), fixturePairs());
    }

    void closingDropsOnlyTheDialogsWork_data() {
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<QString>("how");
        // Two starting points times three ways of closing give six rows, since a cancelled insert
        // and a cancelled edit both have to return to the same place.
        for (bool newRecord : {true, false}) {
            const char* start = newRecord ? "after Yeni konu" : "after renaming";
            for (const char* how : {"İptal", "Esc", "close box"})
                QTest::addRow("%s, %s", start, how) << newRecord << QString::fromUtf8(how);
        }
    }
    void closingDropsOnlyTheDialogsWork() {
        QFETCH(bool, newRecord);
        QFETCH(QString, how);
        Scene s;
        s.show();
        // Taken before any change, so the comparison at the end shows that cancelling left the
        // tree as it was.
        const QStringList lines = treeLines(*s.form);
        if (newRecord) {
            clickButton(*s.dialog, "BtnYeni1");
            type(s.topic(), "Taslak");
        }
        retype(s.subtopic(), "Bir");

        if (how == "İptal")
            clickButton(*s.dialog, "BtnIptal");
        else if (how == "Esc")
            QTest::keyClick(s.subtopic(), Qt::Key_Escape);
        else
            s.dialog->close();

        QVERIFY(!s.dialog->isVisible());
        QCOMPARE(s.table()->state(), data::TableState::Browse);
        // Dropping a new record must bring the table back to the record it stood on before, here
        // the first, and not leave it at the end of the book.
        QCOMPARE(s.table()->recNo(), 1);
        QCOMPARE(s.table()->fieldText("Altkonu"), QStringLiteral("Önsöz"));
        QCOMPARE(treeLines(*s.form), lines);
        QCOMPARE(pathOf(s.tree()->currentItem()), QStringLiteral("Giriş/Önsöz"));
        QCOMPARE(s.storedPairs(), fixturePairs());
        // Shown again, the boxes read the stored names.
        s.dialog->show();
        QCOMPARE(s.subtopic()->text(), QStringLiteral("Önsöz"));
    }

    // The page typed in the main window is stored before the dialog opens
    // (a page opened for editing but left unchanged is dropped), so closing
    // the dialog cannot lose it.
    void thePageTypedBeforeOpeningIsKept_data() {
        QTest::addColumn<bool>("typed");
        QTest::newRow("typed in the editor") << true;
        QTest::newRow("opened for editing only") << false;
    }
    void thePageTypedBeforeOpeningIsKept() {
        QFETCH(bool, typed);
        Scene s;
        s.form->show();
        auto* editor = s.form->findChild<bound::DBRichEdit*>("Yazi");
        if (typed)
            QTest::keyClicks(editor, "Ek satir ");
        else
            s.table()->edit();
        QCOMPARE(s.table()->state(), data::TableState::Edit);

        // These starting values make the checks after the click fail if the dialog never appears
        // and the timer has nothing to answer.
        data::TableState stateWhenShown = data::TableState::Closed;
        bool shownModal = false;
        // Answers the modal dialog once it shows: "İptal".
        QTimer answer;
        answer.setInterval(10);
        // The click on BtnYeni does not return until the modal dialog closes, so the answer has to
        // come from inside that loop. The timer looks every 10 ms and does nothing until the
        // dialog is visible.
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            if (!s.dialog->isVisible())
                return;
            // Stopped before the click so that the dialog is answered once and the recorded state
            // is the one it opened with.
            answer.stop();
            stateWhenShown = s.table()->state();
            shownModal = s.dialog->isModal();
            QTest::mouseClick(button(*s.dialog, "BtnIptal"), Qt::LeftButton);
            // If the button does not close the dialog, reject() does; the modal loop would
            // otherwise hold the test forever.
            if (s.dialog->isVisible())
                s.dialog->reject();
        });
        answer.start();
        clickButton(*s.form, "BtnYeni");

        QVERIFY(shownModal);
        // Both rows expect Browse, reached in different ways: the typed page has been stored, the
        // unchanged one dropped.
        QCOMPARE(stateWhenShown, data::TableState::Browse);
        QCOMPARE(s.table()->state(), data::TableState::Browse);
        QCOMPARE(editor->toPlainText().contains("Ek satir"), typed);
        // A second table opens the book file by itself, so this reads what was really written and
        // not what the main window still holds in memory.
        data::BookTable stored;
        stored.setFileName(s.ws.bookPath());
        stored.setPassword(bookPassword);
        stored.open();
        QCOMPARE(stored.fieldValue("Aciklama").toByteArray().contains("Ek satir"), typed);
        // The stored page keeps its place: its names did not change.
        QCOMPARE(treeLines(*s.form).at(1), QStringLiteral("Giriş/Önsöz"));
        QCOMPARE(pathOf(s.tree()->currentItem()), QStringLiteral("Giriş/Önsöz"));
    }

    void aDuplicateNameIsRefused_data() {
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<QString>("subtopic");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new page, same names") << true << "Kurulum"
                                              << "BtnKaydet" << true;
        // Both "new" buttons must store the pending record before they start another, so the
        // duplicate check has to stop them exactly as it stops Kaydet.
        QTest::newRow("new page, then Yeni konu") << true << "Kurulum"
                                                  << "BtnYeni1" << true;
        QTest::newRow("new page, then Yeni alt konu") << true << "Kurulum"
                                                      << "BtnYeni2" << true;
        QTest::newRow("renamed onto another page") << false << "Kurulum"
                                                   << "BtnKaydet" << true;
        // Names are compared exactly: "kurulum" and "Kurulum " with a trailing blank each differ
        // from Kurulum and are stored as separate pages.
        QTest::newRow("other case") << true << "kurulum"
                                    << "BtnKaydet" << false;
        QTest::newRow("trailing blank") << true << "Kurulum "
                                        << "BtnKaydet" << false;
        // The same name is typed again over itself, which still makes the record pending. The
        // check must leave out the record being stored, or no page could be saved under its own
        // name.
        QTest::newRow("own names kept") << false << "Önsöz"
                                        << "BtnKaydet" << false;
    }
    void aDuplicateNameIsRefused() {
        QFETCH(bool, newRecord);
        QFETCH(QString, subtopic);
        QFETCH(QString, finish);
        QFETCH(bool, refused);
        Scene s;
        s.show();
        // The current page is Giriş/Önsöz; "Yeni alt konu" starts a page under Giriş.
        if (newRecord)
            clickButton(*s.dialog, "BtnYeni2");
        retype(s.subtopic(), subtopic);
        // Insert for a new page and Edit for a rename. The refusal must leave whichever it was,
        // which is compared further down.
        const data::TableState pending = s.table()->state();
        const QStringList lines = treeLines(*s.form);
        clickButton(*s.dialog, qPrintable(finish));

        if (!refused) {
            QVERIFY(platform::shownMessages().isEmpty());
            QCOMPARE(s.table()->state(), data::TableState::Browse);
            QCOMPARE(pathOf(s.tree()->currentItem()), "Giriş/" + subtopic);
            QVERIFY(s.storedPairs().contains(Pair("Giriş", subtopic)));
            return;
        }
        QCOMPARE(platform::shownMessages().size(), 1);
        const platform::ShownMessage& box = platform::shownMessages().first();
        QCOMPARE(box.text, QStringLiteral("Bu konu altında aynı adlı bir alt konu zaten var."));
        QVERIFY(box.type == platform::MsgDlgType::Warning);
        QCOMPARE(box.buttons, int(platform::mbOK));
        QCOMPARE(s.storedPairs(), fixturePairs());
        QCOMPARE(treeLines(*s.form), lines);
        QVERIFY(s.dialog->isVisible());

        // The record stays pending with what was typed, and can be put right.
        QCOMPARE(s.table()->state(), pending);
        QCOMPARE(s.subtopic()->text(), subtopic);
        // Kurulum becomes Kurulum2, which no page under Giriş has, so the same pending record can
        // now be stored without being typed again.
        type(s.subtopic(), "2");
        clickButton(*s.dialog, "BtnKaydet");
        QCOMPARE(pathOf(s.tree()->currentItem()), "Giriş/" + subtopic + "2");
        QVERIFY(s.storedPairs().contains(Pair("Giriş", subtopic + "2")));
    }

    // No click path of the dialog stores a page without both names. Each
    // step: a button, or "topic:" / "sub:" text typed into that box.
    void namelessPagesAreNeverStored_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<Pair>>("added");
        QTest::addColumn<int>("messages");
        // BtnYeni2 finds Tarih without a subtopic, shows the one message and starts nothing.
        // Osmanli then goes into that same record, and Kaydet stores Tarih/Osmanli.
        QTest::newRow("topic, then new subtopic, then its name")
            << QStringList{"BtnYeni1",    "topic:Tarih", "BtnYeni2",
                           "sub:Osmanli", "BtnKaydet",   "BtnIptal"}
            << QList<Pair>{{"Tarih", "Osmanli"}} << 1;
        // The first record holds only the topic carried over from Giriş and nothing typed, so it
        // is dropped without a message. Compare the row "topic only", where a typed topic brings
        // the message.
        QTest::newRow("new subtopic, then new topic, then close")
            << QStringList{"BtnYeni2", "BtnYeni1", "BtnIptal"} << QList<Pair>{} << 0;
        QTest::newRow("the same twice")
            << QStringList{"BtnYeni2", "BtnYeni1", "BtnIptal", "BtnYeni2", "BtnYeni1", "BtnIptal"}
            << QList<Pair>{} << 0;
        QTest::newRow("new subtopic twice")
            << QStringList{"BtnYeni2", "BtnYeni2", "sub:Ek", "BtnKaydet"}
            << QList<Pair>{{"Giriş", "Ek"}} << 0;
        QTest::newRow("topic only, then new topic")
            << QStringList{"BtnYeni1", "topic:Tarih", "BtnYeni1", "BtnIptal"} << QList<Pair>{} << 1;
        // Emptying the box edits the existing page Giriş/Önsöz. BtnYeni1 is refused with a
        // message, and cancelling brings the old name back, so nothing in the book changes.
        QTest::newRow("subtopic emptied, then new topic")
            << QStringList{"sub:", "BtnYeni1", "BtnIptal"} << QList<Pair>{} << 1;
    }

    void namelessPagesAreNeverStored() {
        QFETCH(QStringList, steps);
        QFETCH(QList<Pair>, added);
        QFETCH(int, messages);
        Scene s;
        s.show();
        // The text after the prefix is what gets typed: "topic:Tarih" gives Tarih, and a bare
        // "sub:" gives an empty string, which clears the box.
        for (const QString& step : steps) {
            if (step.startsWith("topic:"))
                retype(s.topic(), step.mid(6));
            else if (step.startsWith("sub:"))
                retype(s.subtopic(), step.mid(4));
            else if (step == "BtnIptal" && !s.dialog->isVisible())
                continue;
            else
                clickButton(*s.dialog, step.toLatin1().constData());
            idle();
            // Cancelling hides the dialog, so it is shown again for the steps that may follow.
            if (step == "BtnIptal")
                s.show();
        }
        s.dialog->close();
        QList<Pair> stored = s.storedPairs();
        QCOMPARE(stored, fixturePairs() + added);
        // A page without a subtopic would read like "Tarih/" and one without a topic would start
        // with an empty line, so these two forms give away a nameless page in the tree.
        for (const QString& line : treeLines(*s.form))
            QVERIFY2(!line.endsWith('/') && !line.isEmpty(), qPrintable(line));
        QCOMPARE(platform::shownMessages().size(), messages);
        for (const platform::ShownMessage& box : platform::shownMessages())
            QCOMPARE(box.text, QStringLiteral("Konu ve Alt Konu bölümleri boş olamaz !"));
    }

    // The boxes take at most 255 characters when typed into; a longer name
    // the book already holds is shown, carried and stored back whole.
    void namesAreLimitedButLongStoredNamesKept() {
        // 300 characters is over the limit of 255, so any cut on the way from the book to the box
        // and back would show.
        const QString longTopic = QString(300, QLatin1Char('k'));
        BookScene s({{longTopic, "Eski", testsupport::rtfPage("bir")}}, BookScene::Show::Hidden);
        TForm1& form = s.window();
        TFrmBaslik dialog(form.Table1);
        FrmBaslik = &dialog;
        form.show();
        dialog.show();
        idle();
        auto* topic = box(dialog, "DBEdit1");
        auto* subtopic = box(dialog, "DBEdit2");
        QCOMPARE(topic->text(), longTopic);
        // The topic carried into the new record is set by the program, not typed, so all 300
        // characters must come through.
        clickButton(dialog, "BtnYeni2");
        QCOMPARE(topic->text(), longTopic);
        type(subtopic, "Yeni");
        clickButton(dialog, "BtnKaydet");
        QCOMPARE(s.storedPairs(), (QList<Pair>{{longTopic, "Eski"}, {longTopic, "Yeni"}}));

        clickButton(dialog, "BtnYeni1");
        type(topic, QString(300, QLatin1Char('t')));
        // Of the 300 typed characters the first 255 are kept and the rest ignored, with no
        // message; the stored pair below has the same length.
        QCOMPARE(topic->text().size(), data::BookTable::NameLimit);
        type(subtopic, "Alt");
        clickButton(dialog, "BtnKaydet");
        QCOMPARE(s.storedPairs().size(), 3);
        QCOMPARE(s.storedPairs().last(), Pair(QString(255, QLatin1Char('t')), "Alt"));
        QVERIFY(platform::shownMessages().isEmpty());
        dialog.close();
    }

    void aNewSubtopicNeedsATopic() {
        Scene s;
        s.show();
        clickButton(*s.dialog, "BtnYeni1");
        idle();
        clickButton(*s.dialog, "BtnYeni2");
        QCOMPARE(platform::shownMessages().size(), 1);
        const platform::ShownMessage& box = platform::shownMessages().first();
        QVERIFY(box.type == platform::MsgDlgType::Error);
        QCOMPARE(box.caption, QStringLiteral("Sarmalkent 2.3"));
        QCOMPARE(box.text, QStringLiteral("Alt konu eklemek için önce bir konu adı girin."));
        // The click must not replace the record already begun: it stays in Insert, and the count
        // is still the three stored pages.
        QCOMPARE(s.table()->state(), data::TableState::Insert);
        QCOMPARE(s.table()->recordCount(), 3);
        QCOMPARE(s.topic()->text(), QString());
    }
};

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it, as the last line does.
SK_TEST_MAIN(TestBaslik)
#include "test_baslik.moc"
