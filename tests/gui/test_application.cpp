// The application object: the general error report, the idle event and the
// hint event, through real widgets.
#include "platform/application.h"
#include "platform/error.h"
#include "platform/messagedlg.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

using namespace platform;

// Drives the platform Application and its message boxes through real widgets and real mouse and
// key events, then looks at what was shown or signalled. main() builds the one Application, gives
// it its title and turns recording on, so message boxes land in the list that shownMessages()
// returns. A test queues answers with setNextAnswer() before it causes a box; with an answer
// waiting the box does not block, without one it really opens and a zero timer presses its button.
// The answer queue, the message list and the idle handler outlive a single test, so init() empties
// the first two and the idle test removes its own handler.
class TestApplication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        // Qt Test runs this before each test function and each data row, so an answer left unused
        // by one test cannot close a box in the next.
        clearAnswers();
        clearShownMessages();
    }

    // The rows fix the rule for the closing full stop: it is added when the last character has a
    // higher code than '.', which is 0x2E. '5' (0x35) and '?' (0x3F) get one, '!' (0x21) and the
    // quote (0x27) do not, a text ending in '.' stays as it is, and an empty text stays empty.
    void errorLeavingAHandlerIsReported_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Kayıt bulunamadı"
                                << "Kayıt bulunamadı.";
        QTest::newRow("full stop") << "Bitti."
                                   << "Bitti.";
        QTest::newRow("question mark sorts after") << "Ne?"
                                                   << "Ne?.";
        QTest::newRow("digit sorts after") << "Hata 5"
                                           << "Hata 5.";
        QTest::newRow("exclamation sorts before") << "Dur!"
                                                  << "Dur!";
        QTest::newRow("quote sorts before") << "Dosya 'a'"
                                            << "Dosya 'a'";
        QTest::newRow("empty") << ""
                               << "";
    }
    // The exception is thrown inside a slot during event delivery, so this passes only if it is
    // stopped and turned into a message before it reaches the mouseClick() call below.
    void errorLeavingAHandlerIsReported() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QPushButton button("Sil");
        int entered = 0;
        connect(&button, &QPushButton::clicked, [&] {
            ++entered;
            throw Error(text);
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // The report opens inside the click, so its answer must be waiting beforehand.
        setNextAnswer(mbOK);
        QTest::mouseClick(&button, Qt::LeftButton);
        // Exactly one run of the handler ties the single message below to this throw.
        QCOMPARE(entered, 1);
        QCOMPARE(shownMessages().size(), 1);
        const ShownMessage& m = shownMessages().first();
        QCOMPARE(m.caption, QStringLiteral("Sarmalkent 2.3"));
        QCOMPARE(m.text, shown);
        QCOMPARE(m.type, MsgDlgType::Error);
        QCOMPARE(m.buttons, MsgDlgButtons(mbOK));
    }

    // The second click is the real check: it can be delivered and counted only if the first
    // exception left the event handling in working order.
    void standardExceptionsAreReportedAndTheProgramGoesOn() {
        QPushButton button("Kaydet");
        int clicks = 0;
        connect(&button, &QPushButton::clicked, [&] {
            ++clicks;
            throw std::runtime_error("disk dolu");
        });
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        setNextAnswer(mbOK);
        // Each report uses up one answer, so two clicks need two in the queue.
        setNextAnswer(mbOK);
        QTest::mouseClick(&button, Qt::LeftButton);
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(shownMessages().size(), 2);
        QCOMPARE(shownMessages().last().text, QStringLiteral("disk dolu."));
    }

    // Each kind of box has its own Turkish caption, except Custom, which falls back to the title
    // that main() gave the application.
    void messageBoxCaptionsFollowTheKind() {
        const std::pair<MsgDlgType, QString> kinds[] = {
            {MsgDlgType::Warning, "Dikkat !"},      {MsgDlgType::Error, "Hata"},
            {MsgDlgType::Information, "Bilgi"},     {MsgDlgType::Confirmation, "Doğrula"},
            {MsgDlgType::Custom, "Sarmalkent 2.3"},
        };
        for (const auto& [type, caption] : kinds) {
            setNextAnswer(mbNo);
            QCOMPARE(messageDlg("Soru", type, mbYes | mbNo), int(mbNo));
            // Messages pile up during the loop, one for each kind, so the newest entry is the one
            // to compare.
            QCOMPARE(shownMessages().last().caption, caption);
        }
    }

    void realMessageBoxShowsTurkishButtons() {
        // No answer queued: the box really opens; press its "Hayır".
        QStringList texts;
        // The timer is set before the call because messageDlg() does not return until the box is
        // closed; it fires in the box's own event loop. The captured locals are still alive then
        // for the same reason.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons())
                texts << b->text();
            // A second loop, so that all the texts are collected before a click closes the box.
            for (QAbstractButton* b : box->buttons())
                if (b->text() == QStringLiteral("Hayır"))
                    b->click();
        });
        QCOMPARE(messageDlg("Silinsin mi?", MsgDlgType::Warning, mbYes | mbNo | mbCancel),
                 int(mbNo));
        // The order of buttons in a box depends on the platform, so the texts are sorted. Sorting
        // goes by character code, which puts the dotted capital İ (U+0130) after E and H.
        texts.sort();
        QCOMPARE(texts, QStringList({"Evet", "Hayır", "İptal"}));
    }

    void errorReportShowsTheStandardOkButton() {
        QStringList texts;
        QString caption;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            caption = box->windowTitle();
            for (QAbstractButton* b : box->buttons())
                texts << b->text();
            // first() must not be called on an empty list.
            if (!box->buttons().isEmpty())
                box->buttons().first()->click();
        });
        QCOMPARE(errorReportBox("Disk dolu.", "Sarmalkent 2.3"), int(mbOK));
        QCOMPARE(caption, QStringLiteral("Sarmalkent 2.3"));
        QCOMPARE(texts, QStringList({"TAMAM"}));
    }

    // Queued answers work whether or not recording is on: both boxes below return mbOK at once,
    // yet leave nothing in the list.
    void boxesAreKeptOnlyWhileRecording() {
        setRecordShownMessages(false);
        setNextAnswer(mbOK);
        setNextAnswer(mbOK);
        QCOMPARE(messageDlg("Gizli", MsgDlgType::Information, mbOK), int(mbOK));
        QCOMPARE(errorReportBox("Hata oldu.", "Sarmalkent 2.3"), int(mbOK));
        QVERIFY(shownMessages().isEmpty());
        setRecordShownMessages(true);
        setNextAnswer(mbOK);
        messageDlg("Görünür", MsgDlgType::Information, mbOK);
        QCOMPARE(shownMessages().size(), 1);
        // Turning it off drops what was kept.
        setRecordShownMessages(false);
        QVERIFY(shownMessages().isEmpty());
        // main() turns recording on once and init() does not renew it, so it is put back here for
        // the tests that run later.
        setRecordShownMessages(true);
    }

    void idleRunsAfterInputAndThenRests() {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit;
        auto* label = new QLabel;
        layout->addWidget(edit);
        layout->addWidget(label);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList order;
        auto* app = Application::instance();
        // The handler changes what is on the screen, as the real idle work
        // does, so that the paint and layout events it causes would bring
        // idle back if they counted as input.
        app->setIdleHandler([&] {
            order << "handler";
            label->setText(QString::number(order.size()));
        });
        // The handler and the signal write to the same list, which makes their order within one
        // idle round visible.
        QMetaObject::Connection c = connect(app, &Application::idle, [&] { order << "idle"; });
        // Passes of the event loop with no input, counted rather than timed
        // so that a slow or a fast machine sees the same thing.
        const auto passes = [](int n) {
            for (int i = 0; i < n; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
        };
        // Showing the window causes events and idle rounds of its own. They are let through first
        // and then cleared, so that what follows comes from the key.
        passes(20);
        order.clear();
        QTest::keyClick(edit, Qt::Key_A);
        QTRY_VERIFY(!order.isEmpty());
        // Just the first two entries are compared, because another round may already have been
        // added while waiting.
        QCOMPARE(order.mid(0, 2), QStringList({"handler", "idle"}));
        // Idle work does not feed itself: with no input it stops after at
        // most one more round, however many passes the loop makes.
        passes(5);
        const qsizetype settled = order.size();
        passes(50);
        // A round adds two entries, "handler" and "idle", so a difference of 2 is the one extra
        // round allowed. With 4 entries at the start, 6 passes and 8 fails.
        QVERIFY2(order.size() - settled <= 2, qPrintable(QString::number(order.size() - settled)));
        // Both lambdas refer to locals of this test while the application lives on, so both must
        // be detached before returning.
        disconnect(c);
        app->setIdleHandler(nullptr);
    }

    // The hint is cut at its first '|': the part before it becomes the tooltip, with its trailing
    // space kept, and the rest becomes the status tip. A hint without a bar goes whole into the
    // status tip, and false as the last argument leaves the tooltip empty.
    void setHintSetsTooltipAndStatusTip() {
        QPushButton button;
        setHint(&button, "Sil |Aktif kaydı sil");
        QCOMPARE(button.toolTip(), QStringLiteral("Sil "));
        QCOMPARE(button.statusTip(), QStringLiteral("Aktif kaydı sil"));
        QCOMPARE(button.property("hint").toString(), QStringLiteral("Sil |Aktif kaydı sil"));
        QPushButton quiet;
        setHint(&quiet, "Çıkış", false);
        QCOMPARE(quiet.toolTip(), QString());
        QCOMPARE(quiet.statusTip(), QStringLiteral("Çıkış"));
        QAction action("Yeni");
        setHint(&action, "Yeni kayıt ekle", false);
        QCOMPARE(action.statusTip(), QStringLiteral("Yeni kayıt ekle"));
        // Later bars belong to the status text: "a|b|c" gives "a" and "b|c".
        QCOMPARE(statusTextOf("a|b|c"), QStringLiteral("b|c"));
        QCOMPARE(tooltipTextOf("a|b|c"), QStringLiteral("a"));
    }

    void hintUnderTheMouse() {
        // A window with a hinted panel holding a hinted button, a plain label
        // (takes the panel's hint) and a plain box outside the panel.
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* panel = new QWidget;
        auto* inner = new QVBoxLayout(panel);
        auto* hinted = new QPushButton("Sil");
        auto* plain = new QLabel("Etiket");
        inner->addWidget(hinted);
        inner->addWidget(plain);
        auto* bare = new QLabel("Boş");
        auto* whole = new QPushButton("Kalın");
        layout->addWidget(panel);
        layout->addWidget(bare);
        layout->addWidget(whole);
        setHint(panel, "Araçlar|Buton ayarları");
        setHint(hinted, "Sil |Aktif kaydı sil");
        setHint(whole, "Kalın yazı");
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* app = Application::instance();
        QSignalSpy spy(app, &Application::hintChanged);

        // Neighbouring cases have different texts, so each step must emit a new signal. The last
        // case returns to the first button, to show that a hint comes back after an empty one and
        // to leave the mouse there for the check below.
        const std::pair<QWidget*, QString> cases[] = {
            {hinted, "Aktif kaydı sil"}, {plain, "Buton ayarları"},
            {whole, "Kalın yazı"},       {bare, ""},
            {hinted, "Aktif kaydı sil"},
        };
        for (const auto& [widget, status] : cases) {
            QTest::mouseMove(widget);
            // Calling the idle work directly makes the result available at once, without waiting
            // for the event loop.
            app->doIdle();
            QCOMPARE(app->hint(), status);
            QCOMPARE(spy.last().at(0).toString(), status);
        }
        // No signal when the text stays the same.
        const qsizetype signals = spy.size();
        // Without a position mouseMove() goes to the centre, so (2, 2) is a real movement inside
        // the same button.
        QTest::mouseMove(hinted, QPoint(2, 2));
        app->doIdle();
        QCOMPARE(spy.size(), signals);
    }

    // The owner is the dialog's parent widget, so a search that climbs through parents without
    // stopping at the window would wrongly find "Ana pencere".
    void dialogDoesNotTakeItsOwnersHint() {
        QWidget owner;
        setHint(&owner, "Ana pencere");
        owner.show();
        QDialog dialog(&owner);
        auto* label = new QLabel("Metin", &dialog);
        // No layout places the label, so it gets a size by hand; its centre, near (50, 15), then
        // lies well inside the 100 by 100 dialog.
        label->resize(100, 30);
        // Side by side: the test platform does not know which window is on top.
        owner.setGeometry(0, 0, 300, 300);
        dialog.setGeometry(400, 0, 100, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseMove(label);
        Application::instance()->doIdle();
        QCOMPARE(Application::instance()->hint(), QString());
    }

    void menuItemHint() {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QMenu menu(&window);
        QAction* yeni = menu.addAction("Yeni ...");
        QAction* bos = menu.addAction("İpucu yok");
        setHint(yeni, "Yeni kayıt ekle", false);
        // popup() returns at once, unlike exec(), so the test can go on moving the mouse while the
        // menu is open.
        menu.popup(window.mapToGlobal(QPoint(0, 0)));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        auto* app = Application::instance();
        // Menu entries are not widgets, so the mouse is aimed at the rectangle the menu gives for
        // the action.
        QTest::mouseMove(&menu, menu.actionGeometry(yeni).center());
        QTRY_COMPARE(app->hint(), QStringLiteral("Yeni kayıt ekle"));
        // Idle keeps the menu's hint while the menu is open.
        app->doIdle();
        QCOMPARE(app->hint(), QStringLiteral("Yeni kayıt ekle"));
        // An entry without a hint must clear the previous text, not leave it standing.
        QTest::mouseMove(&menu, menu.actionGeometry(bos).center());
        QTRY_COMPARE(app->hint(), QString());
        menu.close();
    }
};

// Written by hand instead of with QTEST_MAIN because the tests need a platform Application, not a
// plain QApplication. It must exist before any widget, and the title is set before the tests that
// expect it as a caption.
int main(int argc, char** argv) {
    Application app(argc, argv);
    app.setTitle(QStringLiteral("Sarmalkent 2.3"));
    setRecordShownMessages(true);
    TestApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_application.moc"
