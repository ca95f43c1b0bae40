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
#include "platform/messagedlg.h"
#include "testsupport.h"

#include <QLabel>
#include <QTimer>
#include <QToolButton>

#include <utility>

using testsupport::Page;
using testsupport::Workspace;

namespace {

const QString password = QStringLiteral("Başlık");

// Subtopic names typed by the tests stay within Latin-1, which is what
// QTest::keyClicks can type.
QList<Page> fixturePages() {
    return {{"Giriş", "Önsöz", testsupport::rtfPage("bir")},
            {"Giriş", "Kurulum", testsupport::rtfPage("iki")},
            {"Biçim", "Renk", testsupport::rtfPage("uc")}};
}

using Pair = std::pair<QString, QString>;

// What the book file holds, read back with a fresh table.
QList<Pair> storedPairs(const Workspace& ws) {
    data::BookTable table;
    table.setFileName(ws.bookPath());
    table.setPassword(password);
    table.open();
    QList<Pair> pairs;
    for (table.first(); !table.eof(); table.next())
        pairs << Pair(table.fieldText("Konu"), table.fieldText("Altkonu"));
    return pairs;
}

QList<Pair> fixturePairs() {
    QList<Pair> pairs;
    for (const Page& page : fixturePages())
        pairs << Pair(page.konu, page.altkonu);
    return pairs;
}

TopicTree* tree(TForm1& form) {
    return form.findChild<TopicTree*>(QStringLiteral("TreeView1"));
}

// The tree as a person reads it: "Topic/Subtopic" in display order.
QStringList treeLines(TForm1& form) {
    QStringList lines;
    for (int i = 0; i < tree(form)->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree(form)->topLevelItem(i);
        lines << top->text(0);
        for (int j = 0; j < top->childCount(); ++j)
            lines << top->text(0) + "/" + top->child(j)->text(0);
    }
    return lines;
}

QString selectedLine(TForm1& form) {
    QTreeWidgetItem* item = tree(form)->currentItem();
    if (!item)
        return QStringLiteral("<none>");
    return item->parent() ? item->parent()->text(0) + "/" + item->text(0) : item->text(0);
}

bound::DBEdit* box(TFrmBaslik& dialog, const char* name) {
    return dialog.findChild<bound::DBEdit*>(QLatin1String(name));
}

QToolButton* button(QObject& window, const char* name) {
    return window.findChild<QToolButton*>(QLatin1String(name));
}

void click(QObject& window, const char* name) {
    QToolButton* b = button(window, name);
    QVERIFY2(b, name);
    QVERIFY2(b->isEnabled(), name);
    QTest::mouseClick(b, Qt::LeftButton);
}

void idle() {
    platform::Application::instance()->doIdle();
}

// Types as a person would, Turkish letters included (QTest::keyClicks takes
// only ASCII).
void type(bound::DBEdit* into, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(into, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, into, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    idle();
}

void retype(bound::DBEdit* into, const QString& text) {
    into->selectAll();
    QTest::keyClick(into, Qt::Key_Backspace);
    type(into, text);
}

QColor baseOf(QWidget* widget) {
    return widget->palette().color(widget->isEnabled() ? QPalette::Active : QPalette::Disabled,
                                   QPalette::Base);
}

// What is drawn inside the box's frame, away from its text.
QColor drawnBase(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(image.width() - 5, image.height() / 2);
}

} // namespace

class TestBaslik : public QObject {
    Q_OBJECT

    // One book, its main window and the dialog, shown without a modal loop.
    struct Scene {
        Workspace ws{password};
        std::unique_ptr<TForm1> form;
        std::unique_ptr<TFrmBaslik> dialog;

        Scene() {
            ws.makeBook(fixturePages());
            form = std::make_unique<TForm1>();
            dialog = std::make_unique<TFrmBaslik>(form->Table1);
            FrmBaslik = dialog.get();
        }
        void show() {
            form->show();
            dialog->show();
            idle();
        }
        bound::DBEdit* topic() { return box(*dialog, "DBEdit1"); }
        bound::DBEdit* subtopic() { return box(*dialog, "DBEdit2"); }
        data::BookTable* table() { return form->Table1; }
    };

private Q_SLOTS:
    void init() {
        platform::clearAnswers();
        platform::clearShownMessages();
    }

    void looksAsDesigned() {
        Scene s;
        TFrmBaslik& d = *s.dialog;
        QCOMPARE(d.windowTitle(), QStringLiteral("Başlık Girişi"));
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
        tree(*s.form)->setCurrentItem(tree(*s.form)->topLevelItem(1));
        s.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(s.topic()->text(), QStringLiteral("Giriş"));
        QCOMPARE(s.subtopic()->text(), QStringLiteral("Önsöz"));
        QTRY_COMPARE(QApplication::focusWidget(), s.topic());
    }

    void addsATopicWithTwoSubtopics() {
        Scene s;
        s.show();
        click(*s.dialog, "BtnYeni1");
        QCOMPARE(s.table()->state(), data::TableState::Insert);
        type(s.topic(), "Ekler");
        type(s.subtopic(), "Tablolar");
        click(*s.dialog, "BtnKaydet");
        QCOMPARE(s.table()->state(), data::TableState::Browse);
        QCOMPARE(selectedLine(*s.form), QStringLiteral("Ekler/Tablolar"));

        // "Yeni alt konu" carries the topic into the new record; Enter stores.
        click(*s.dialog, "BtnYeni2");
        QCOMPARE(s.topic()->text(), QStringLiteral("Ekler"));
        QCOMPARE(s.subtopic()->text(), QString());
        type(s.subtopic(), "Resimler");
        QTest::keyClick(s.subtopic(), Qt::Key_Return);

        QCOMPARE(s.table()->state(), data::TableState::Browse);
        QVERIFY(s.dialog->isVisible());
        QCOMPARE(treeLines(*s.form),
                 (QStringList{"Giriş", "Giriş/Önsöz", "Giriş/Kurulum", "Biçim", "Biçim/Renk",
                              "Ekler", "Ekler/Tablolar", "Ekler/Resimler"}));
        QCOMPARE(selectedLine(*s.form), QStringLiteral("Ekler/Resimler"));
        QCOMPARE(storedPairs(s.ws),
                 (fixturePairs() + QList<Pair>{{"Ekler", "Tablolar"}, {"Ekler", "Resimler"}}));
        QVERIFY(platform::shownMessages().isEmpty());
    }

    void renamingASubtopicMovesItsNodeLast() {
        Scene s;
        s.show();
        retype(s.subtopic(), "Sunu");
        QCOMPARE(s.table()->state(), data::TableState::Edit);
        click(*s.dialog, "BtnKaydet");
        QCOMPARE(treeLines(*s.form),
                 (QStringList{"Giriş", "Giriş/Kurulum", "Giriş/Sunu", "Biçim", "Biçim/Renk"}));
        QCOMPARE(selectedLine(*s.form), QStringLiteral("Giriş/Sunu"));
        QCOMPARE(storedPairs(s.ws).first(), Pair("Giriş", "Sunu"));
        // The page itself is untouched.
        QVERIFY(s.form->findChild<bound::DBRichEdit*>("Yazi")->toPlainText().contains("bir"));
    }

    void subtopicBoxFollowsTheTopicBoxAtIdle() {
        Scene s;
        s.show();
        click(*s.dialog, "BtnYeni1");
        idle();
        QVERIFY(!s.subtopic()->isEnabled());
        QCOMPARE(baseOf(s.subtopic()), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(drawnBase(s.subtopic()), QColor(0xC0, 0xC0, 0xC0));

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
        QTest::keyClicks(s.subtopic(), "x");
        idle();
        QVERIFY(button(*s.dialog, "BtnKaydet")->isEnabled());
        click(*s.dialog, "BtnKaydet");
        idle();
        QVERIFY(!button(*s.dialog, "BtnKaydet")->isEnabled());
        click(*s.dialog, "BtnYeni1");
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
        QTest::newRow("blanks around a name") << " Konu "
                                              << " Alt" << false;
    }
    void emptyNamesAreRefused() {
        QFETCH(QString, topic);
        QFETCH(QString, subtopic);
        QFETCH(bool, refused);
        Scene s;
        s.show();
        click(*s.dialog, "BtnYeni1");
        // A subtopic can only be typed while the topic box has text.
        type(s.topic(), topic.isEmpty() ? QStringLiteral("x") : topic);
        type(s.subtopic(), subtopic);
        if (topic.isEmpty())
            retype(s.topic(), "");
        click(*s.dialog, "BtnKaydet");

        if (!refused) {
            QVERIFY(platform::shownMessages().isEmpty());
            QCOMPARE(storedPairs(s.ws).last(), Pair(topic, subtopic));
            return;
        }
        QCOMPARE(platform::shownMessages().size(), 1);
        const platform::ShownMessage& box = platform::shownMessages().first();
        QCOMPARE(box.text, QStringLiteral("Konu ve Alt Konu bölümleri boş olamaz !"));
        QVERIFY(box.type == platform::MsgDlgType::Custom);
        QCOMPARE(box.caption, QStringLiteral("Sarmalkent 2.3"));
        QCOMPARE(box.buttons, int(platform::mbOK));
        QCOMPARE(s.table()->state(), data::TableState::Insert);
        QVERIFY(s.dialog->isVisible());
        QCOMPARE(storedPairs(s.ws), fixturePairs());
    }

    void closingDropsOnlyTheDialogsWork_data() {
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<QString>("how");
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
        const QStringList lines = treeLines(*s.form);
        if (newRecord) {
            click(*s.dialog, "BtnYeni1");
            type(s.topic(), "Taslak");
        }
        retype(s.subtopic(), "Bir");

        if (how == "İptal")
            click(*s.dialog, "BtnIptal");
        else if (how == "Esc")
            QTest::keyClick(s.subtopic(), Qt::Key_Escape);
        else
            s.dialog->close();

        QVERIFY(!s.dialog->isVisible());
        QCOMPARE(s.table()->state(), data::TableState::Browse);
        QCOMPARE(s.table()->recNo(), 1);
        QCOMPARE(s.table()->fieldText("Altkonu"), QStringLiteral("Önsöz"));
        QCOMPARE(treeLines(*s.form), lines);
        QCOMPARE(selectedLine(*s.form), QStringLiteral("Giriş/Önsöz"));
        QCOMPARE(storedPairs(s.ws), fixturePairs());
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

        data::TableState stateWhenShown = data::TableState::Closed;
        bool shownModal = false;
        // Answers the modal dialog once it shows: "İptal".
        QTimer answer;
        answer.setInterval(10);
        QObject::connect(&answer, &QTimer::timeout, &answer, [&] {
            if (!s.dialog->isVisible())
                return;
            answer.stop();
            stateWhenShown = s.table()->state();
            shownModal = s.dialog->isModal();
            QTest::mouseClick(button(*s.dialog, "BtnIptal"), Qt::LeftButton);
            if (s.dialog->isVisible())
                s.dialog->reject();
        });
        answer.start();
        click(*s.form, "BtnYeni");

        QVERIFY(shownModal);
        QCOMPARE(stateWhenShown, data::TableState::Browse);
        QCOMPARE(s.table()->state(), data::TableState::Browse);
        QCOMPARE(editor->toPlainText().contains("Ek satir"), typed);
        data::BookTable stored;
        stored.setFileName(s.ws.bookPath());
        stored.setPassword(password);
        stored.open();
        QCOMPARE(stored.fieldValue("Aciklama").toByteArray().contains("Ek satir"), typed);
        // The stored page keeps its place: its names did not change.
        QCOMPARE(treeLines(*s.form).at(1), QStringLiteral("Giriş/Önsöz"));
        QCOMPARE(selectedLine(*s.form), QStringLiteral("Giriş/Önsöz"));
    }

    void aDuplicateNameIsRefused_data() {
        QTest::addColumn<bool>("newRecord");
        QTest::addColumn<QString>("subtopic");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<bool>("refused");
        QTest::newRow("new page, same names") << true << "Kurulum"
                                              << "BtnKaydet" << true;
        QTest::newRow("new page, then Yeni konu") << true << "Kurulum"
                                                  << "BtnYeni1" << true;
        QTest::newRow("new page, then Yeni alt konu") << true << "Kurulum"
                                                      << "BtnYeni2" << true;
        QTest::newRow("renamed onto another page") << false << "Kurulum"
                                                   << "BtnKaydet" << true;
        QTest::newRow("other case") << true << "kurulum"
                                    << "BtnKaydet" << false;
        QTest::newRow("trailing blank") << true << "Kurulum "
                                        << "BtnKaydet" << false;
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
            click(*s.dialog, "BtnYeni2");
        retype(s.subtopic(), subtopic);
        const data::TableState pending = s.table()->state();
        const QStringList lines = treeLines(*s.form);
        click(*s.dialog, qPrintable(finish));

        if (!refused) {
            QVERIFY(platform::shownMessages().isEmpty());
            QCOMPARE(s.table()->state(), data::TableState::Browse);
            QCOMPARE(selectedLine(*s.form), "Giriş/" + subtopic);
            QVERIFY(storedPairs(s.ws).contains(Pair("Giriş", subtopic)));
            return;
        }
        QCOMPARE(platform::shownMessages().size(), 1);
        const platform::ShownMessage& box = platform::shownMessages().first();
        QCOMPARE(box.text, QStringLiteral("Bu konu altında aynı adlı bir alt konu zaten var."));
        QVERIFY(box.type == platform::MsgDlgType::Warning);
        QCOMPARE(box.buttons, int(platform::mbOK));
        QCOMPARE(storedPairs(s.ws), fixturePairs());
        QCOMPARE(treeLines(*s.form), lines);
        QVERIFY(s.dialog->isVisible());

        // The record stays pending with what was typed, and can be put right.
        QCOMPARE(s.table()->state(), pending);
        QCOMPARE(s.subtopic()->text(), subtopic);
        type(s.subtopic(), "2");
        click(*s.dialog, "BtnKaydet");
        QCOMPARE(selectedLine(*s.form), "Giriş/" + subtopic + "2");
        QVERIFY(storedPairs(s.ws).contains(Pair("Giriş", subtopic + "2")));
    }

    // No click path of the dialog stores a page without both names. Each
    // step: a button, or "topic:" / "sub:" text typed into that box.
    void namelessPagesAreNeverStored_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<Pair>>("added");
        QTest::addColumn<int>("messages");
        QTest::newRow("topic, then new subtopic, then its name")
            << QStringList{"BtnYeni1",    "topic:Tarih", "BtnYeni2",
                           "sub:Osmanli", "BtnKaydet",   "BtnIptal"}
            << QList<Pair>{{"Tarih", "Osmanli"}} << 1;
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
        QTest::newRow("subtopic emptied, then new topic")
            << QStringList{"sub:", "BtnYeni1", "BtnIptal"} << QList<Pair>{} << 1;
    }

    void namelessPagesAreNeverStored() {
        QFETCH(QStringList, steps);
        QFETCH(QList<Pair>, added);
        QFETCH(int, messages);
        Scene s;
        s.show();
        for (const QString& step : steps) {
            if (step.startsWith("topic:"))
                retype(s.topic(), step.mid(6));
            else if (step.startsWith("sub:"))
                retype(s.subtopic(), step.mid(4));
            else if (step == "BtnIptal" && !s.dialog->isVisible())
                continue;
            else
                click(*s.dialog, step.toLatin1().constData());
            idle();
            if (step == "BtnIptal")
                s.show();
        }
        s.dialog->close();
        QList<Pair> stored = storedPairs(s.ws);
        QCOMPARE(stored, fixturePairs() + added);
        for (const QString& line : treeLines(*s.form))
            QVERIFY2(!line.endsWith('/') && !line.isEmpty(), qPrintable(line));
        QCOMPARE(platform::shownMessages().size(), messages);
        for (const platform::ShownMessage& box : platform::shownMessages())
            QCOMPARE(box.text, QStringLiteral("Konu ve Alt Konu bölümleri boş olamaz !"));
    }

    // The boxes take at most 255 characters when typed into; a longer name
    // the book already holds is shown, carried and stored back whole.
    void namesAreLimitedButLongStoredNamesKept() {
        const QString longTopic = QString(300, QLatin1Char('k'));
        Workspace ws{password};
        ws.makeBook({{longTopic, "Eski", testsupport::rtfPage("bir")}});
        TForm1 form;
        TFrmBaslik dialog(form.Table1);
        FrmBaslik = &dialog;
        form.show();
        dialog.show();
        idle();
        auto* topic = box(dialog, "DBEdit1");
        auto* subtopic = box(dialog, "DBEdit2");
        QCOMPARE(topic->text(), longTopic);
        click(dialog, "BtnYeni2");
        QCOMPARE(topic->text(), longTopic);
        type(subtopic, "Yeni");
        click(dialog, "BtnKaydet");
        QCOMPARE(storedPairs(ws), (QList<Pair>{{longTopic, "Eski"}, {longTopic, "Yeni"}}));

        click(dialog, "BtnYeni1");
        type(topic, QString(300, QLatin1Char('t')));
        QCOMPARE(topic->text().size(), data::BookTable::NameLimit);
        type(subtopic, "Alt");
        click(dialog, "BtnKaydet");
        QCOMPARE(storedPairs(ws).size(), 3);
        QCOMPARE(storedPairs(ws).last(), Pair(QString(255, QLatin1Char('t')), "Alt"));
        QVERIFY(platform::shownMessages().isEmpty());
        dialog.close();
    }

    void aNewSubtopicNeedsATopic() {
        Scene s;
        s.show();
        click(*s.dialog, "BtnYeni1");
        idle();
        click(*s.dialog, "BtnYeni2");
        QCOMPARE(platform::shownMessages().size(), 1);
        const platform::ShownMessage& box = platform::shownMessages().first();
        QVERIFY(box.type == platform::MsgDlgType::Error);
        QCOMPARE(box.caption, QStringLiteral("Sarmalkent 2.3"));
        QCOMPARE(box.text, QStringLiteral("Alt konu eklemek için önce bir konu adı girin."));
        QCOMPARE(s.table()->state(), data::TableState::Insert);
        QCOMPARE(s.table()->recordCount(), 3);
        QCOMPARE(s.topic()->text(), QString());
    }
};

SK_TEST_MAIN(TestBaslik)
#include "test_baslik.moc"
