// The enter-password dialog and the start-up gate, through the real dialog.
#include "guifixture.h"
#include "platform/messagedlg.h"
#include "platform/profile.h"
#include "settings/getpassu.h"
#include "settings/passwordstore.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace platform;

namespace {

// Tests the password dialog and CheckPassword() by playing a user against the real dialog.
// AskPassword() blocks in a modal loop, so a test first builds a DialogScript from steps made by
// type(), click(), key() or its own lambdas, and then makes the blocking call; a timer plays the
// steps inside that loop. Password and protection setting live in an ini file in a temporary
// folder, which init() deletes before each test. Error boxes are answered from the queue filled by
// setNextAnswer(), so one answer must be queued for each wrong attempt.
const QString kSection = QStringLiteral("Sarmalkent 2.3");

// A null result means that no dialog is on the screen: tick() then waits, and gate() uses it to
// check that none was left open.
TGetPassWdFrm* shownDialog() {
    return testsupport::shownWindow<TGetPassWdFrm>();
}

// Runs the steps, one at a time, against the dialog once it is on the screen
// (the dialog runs its own modal loop). Each step runs after the events of the
// previous one have been handled.
class DialogScript : public QObject {
public:
    using Step = std::function<void(TGetPassWdFrm*)>;
    // The timer starts here, but its ticks arrive only while an event loop runs. A script can
    // therefore be made before the dialog is shown, and it must stay alive until the blocking call
    // returns.
    explicit DialogScript(QList<Step> steps) : m_steps(std::move(steps)) {
        connect(&m_timer, &QTimer::timeout, this, &DialogScript::tick);
        m_timer.start(10);
    }
    // Counts dialog objects, not showings: the same object shown twice in a row is one. Dialogs
    // are counted only while steps remain.
    int dialogsSeen() const { return m_seen; }

private:
    void tick() {
        TGetPassWdFrm* dialog = shownDialog();
        // With no dialog the step stays in the list, so a script can wait for the first showing or
        // carry over from one showing to the next.
        if (!dialog || m_steps.isEmpty())
            return;
        // m_last is a QPointer, which turns null when its dialog is destroyed. A later dialog that
        // happens to get the same address is therefore still counted as new.
        if (dialog != m_last) {
            m_last = dialog;
            ++m_seen;
        }
        // The step leaves the list before it runs. A step may process events itself, as
        // QTRY_COMPARE does, and a tick arriving then must not find the same step again.
        m_steps.takeFirst()(dialog);
        // A failed QCOMPARE in a step returns from that lambda alone; the modal loop would keep
        // running.
        if (QTest::currentTestFailed() && dialog->isVisible())
            dialog->reject(); // end the modal loop so that the test can report
    }
    // Steps still to run, the next one at the front.
    QList<Step> m_steps;
    QTimer m_timer;
    QPointer<TGetPassWdFrm> m_last;
    int m_seen = 0;
};

QLineEdit* edit1(TGetPassWdFrm* d) {
    return d->findChild<QLineEdit*>("Edit1");
}
QPushButton* button(TGetPassWdFrm* d, const char* name) {
    return d->findChild<QPushButton*>(name);
}
// Clearing first lets a second attempt replace the text of the first. The text is captured by
// value because the step runs long after this function has returned.
DialogScript::Step type(const QString& text) {
    return [text](TGetPassWdFrm* d) {
        edit1(d)->clear();
        // Key by key with the text of each key: Turkish letters have no
        // ASCII key code.
        for (QChar c : text)
            QTest::sendKeyEvent(QTest::Click, edit1(d), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
    };
}
// The name is kept as a QByteArray so that the step owns its characters; a bare pointer could be
// dangling by the time the step runs.
DialogScript::Step click(const QByteArray& name) {
    return [name](TGetPassWdFrm* d) {
        QTest::mouseClick(button(d, name.constData()), Qt::LeftButton);
    };
}
// The key goes to the edit box, so Return and Enter have to reach the dialog's default button from
// there, as they do for a user.
DialogScript::Step key(Qt::Key k) {
    return [k](TGetPassWdFrm* d) { QTest::keyClick(edit1(d), k); };
}

} // namespace

class TestGetPass : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString m_ini;

private Q_SLOTS:
    // Runs once, before the first init(). Recording stays on for the whole run, as no test here
    // turns it off.
    void initTestCase() {
        passwordstore::setFastHashingForTests(true);
        setRecordShownMessages(true);
    }
    void init() {
        // The path is the same for each test and each data row; removing the file makes each start
        // without a stored password or protection setting.
        m_ini = m_dir.filePath("win.ini");
        QFile::remove(m_ini);
        passwordstore::setFileNameForTests(m_ini);
        clearAnswers();
        clearShownMessages();
    }

    void layout() {
        TGetPassWdFrm dialog;
        // The checks run as a step because focus and visibility mean something only while the
        // dialog is on the screen.
        DialogScript script({[](TGetPassWdFrm* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Şifre Gir"));
            QCOMPARE(d->size(), QSize(243, 100));
            QCOMPARE(edit1(d)->geometry(), QRect(8, 40, 225, 21));
            QCOMPARE(edit1(d)->echoMode(), QLineEdit::Password);
            QCOMPARE(button(d, "BitBtn1")->text(), QStringLiteral("Tamam"));
            QCOMPARE(button(d, "BitBtn1")->geometry(), QRect(64, 72, 81, 25));
            QVERIFY(button(d, "BitBtn1")->isDefault());
            QCOMPARE(button(d, "BitBtn2")->text(), QStringLiteral("İptal"));
            QCOMPARE(button(d, "BitBtn2")->geometry(), QRect(152, 72, 81, 25));
            QVERIFY(d->findChild<QLabel*>()); // the key picture and the prompt
            // There is more than one label, so all are searched; the text and the bold font must
            // be found on the same one.
            bool prompt = false;
            for (QLabel* l : d->findChildren<QLabel*>())
                prompt = prompt || (l->text() == QStringLiteral("Lütfen şifrenizi giriniz.") &&
                                    l->font().bold());
            QVERIFY(prompt);
            // The focus arrives once the window is active, later on a busy machine.
            QTRY_COMPARE(QApplication::focusWidget(), edit1(d));
            // A star for each character, not the style's dot.
            edit1(d)->setText(QStringLiteral("Şifre"));
            QCOMPARE(edit1(d)->displayText(), QStringLiteral("*****"));
            // The style is asked with the box's own option, since a style may give a different
            // character for a different widget.
            QStyleOptionFrame option;
            option.initFrom(edit1(d));
            QCOMPARE(edit1(d)->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option,
                                                  edit1(d)),
                     int('*'));
            // Ends the modal loop; the check below then sees the dialog as given up.
            d->reject();
        }});
        QVERIFY(!dialog.AskPassword("x"));
    }

    // The two passwords differ only in the case of the first letter, which shows that the
    // comparison respects case. The steps run in order: wrong text, click, look at the error,
    // right text, Return.
    void wrongThenRightPassword() {
        WritePassword("Doğru");
        TGetPassWdFrm dialog;
        setNextAnswer(mbOK);
        DialogScript script({type("doğru"), click("BitBtn1"),
                             [](TGetPassWdFrm* d) {
                                 // The error was shown, the dialog stays open with
                                 // the typed text and the focus in the box.
                                 QCOMPARE(shownMessages().size(), 1);
                                 const ShownMessage& m = shownMessages().first();
                                 QCOMPARE(m.caption, QStringLiteral("Hata"));
                                 QCOMPARE(m.text, QStringLiteral("Geçersiz şifre."));
                                 QCOMPARE(m.type, MsgDlgType::Error);
                                 QCOMPARE(m.buttons, MsgDlgButtons(mbOK));
                                 QVERIFY(d->isVisible());
                                 QCOMPARE(edit1(d)->text(), QStringLiteral("doğru"));
                                 QCOMPARE(QApplication::focusWidget(), edit1(d));
                             },
                             type("Doğru"), key(Qt::Key_Return)});
        // AskPassword() is given the stored record as ReadPassword() returns it, and the dialog
        // compares the typed text with that.
        QVERIFY(dialog.AskPassword(ReadPassword()));
        // Still one message: the right password added none.
        QCOMPARE(shownMessages().size(), 1);
    }

    void manyWrongAttemptsAreAllowed() {
        TGetPassWdFrm dialog;
        QList<DialogScript::Step> steps;
        // Five rounds of typing and Enter, "yanlış0" to "yanlış4", each with an answer for its
        // error box. With the final two steps the script has twelve.
        for (int i = 0; i < 5; ++i) {
            setNextAnswer(mbOK);
            steps << type(QString("yanlış%1").arg(i)) << key(Qt::Key_Enter);
        }
        steps << type("Düz") << click("BitBtn1");
        DialogScript script(steps);
        QVERIFY(dialog.AskPassword("Düz")); // a plain record
        QCOMPARE(shownMessages().size(), 5);
    }

    void givingUp_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("İptal") << "cancel";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("close box") << "close";
    }
    // The correct password is typed before leaving, so a false result can come only from the way
    // the dialog was closed.
    void givingUp() {
        QFETCH(QString, how);
        TGetPassWdFrm dialog;
        DialogScript script({type("Doğru"), [how](TGetPassWdFrm* d) {
                                 if (how == "cancel")
                                     QTest::mouseClick(button(d, "BitBtn2"), Qt::LeftButton);
                                 else if (how == "esc")
                                     QTest::keyClick(edit1(d), Qt::Key_Escape);
                                 else
                                     d->close();
                             }});
        QVERIFY(!dialog.AskPassword("Doğru"));
        // Leaving does not check the text, so no error box appears.
        QVERIFY(shownMessages().isEmpty());
    }

    // One dialog object is asked twice. The first two steps end the first call; the third waits in
    // the script and runs in the second showing, where "eski" must be gone.
    void boxIsEmptyEachTime() {
        TGetPassWdFrm dialog;
        DialogScript script({type("eski"), click("BitBtn2"), [](TGetPassWdFrm* d) {
                                 QCOMPARE(edit1(d)->text(), QString());
                                 d->reject();
                             }});
        QVERIFY(!dialog.AskPassword("x"));
        QVERIFY(!dialog.AskPassword("x"));
    }

    // The gate: at start it asks only with the protection on, elsewhere it
    // asks whatever the setting; what the entries give; and the settings
    // file is never written by it.
    void gate_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("protection");
        QTest::addColumn<bool>("atStartup");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("passed");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<int>("errors");
        // No dialog is expected, yet a step is given: DialogScript counts a dialog only while
        // steps are left, and the click would close one that appeared by mistake.
        QTest::newRow("protection off shows nothing")
            << "Gizli" << false << true << QStringList{"click BitBtn2"} << true << 0 << 0;
        // The null string means that no password entry is written at all.
        QTest::newRow("protection on and no password takes an empty box")
            << QString() << true << true << QStringList{"click BitBtn1"} << true << 1 << 0;
        QTest::newRow("asks even when off from settings")
            << "Gizli" << false << false << QStringList{"type Gizli", "click BitBtn1"} << true << 1
            << 0;
        // "gizli" differs from "Gizli" in case, so it costs one error box; the second click then
        // cancels the same dialog, giving one dialog and one error.
        QTest::newRow("refused") << "Gizli" << true << true
                                 << QStringList{"type gizli", "click BitBtn1", "click BitBtn2"}
                                 << false << 1 << 1;
    }
    void gate() {
        QFETCH(QString, password);
        QFETCH(bool, protection);
        QFETCH(bool, atStartup);
        QFETCH(QStringList, steps);
        QFETCH(bool, passed);
        QFETCH(int, dialogs);
        QFETCH(int, errors);
        // isNull() and not isEmpty(): an empty but non-null string would still be written as a
        // password.
        if (!password.isNull())
            WritePassword(password);
        WriteProtectionActive(protection);
        // Taken after both settings are written, so a later difference can come only from
        // CheckPassword().
        const QByteArray before = testsupport::fileBytes(m_ini);
        QList<DialogScript::Step> script;
        for (const QString& step : steps) {
            // Everything after the first space: "type Gizli" gives "Gizli", "click BitBtn1" gives
            // the button name.
            const QString what = step.section(u' ', 1);
            if (step.startsWith(u"type"))
                script << type(what);
            else
                script << click(what.toLatin1());
        }
        // As many answers as expected errors, so that no error box waits for a real click.
        for (int i = 0; i < errors; ++i)
            setNextAnswer(mbOK);
        DialogScript run(script);
        QCOMPARE(CheckPassword(atStartup), passed);
        // A dialog is modal: had one been shown, it was within the call.
        QCOMPARE(run.dialogsSeen(), dialogs);
        QVERIFY(!shownDialog());
        QCOMPARE(shownMessages().size(), errors);
        QCOMPARE(testsupport::fileBytes(m_ini), before);
    }

    // A record in the digest form that cannot be checked matches nothing; the
    // gate tells the user which entry to remove, without showing the record.
    void unusableRecordIsExplained() {
        const QString record = QStringLiteral(
            "$argon2id$v=19$m=4294967295,t=1,p=1$c2FsdHNhbHRzYWx0c2FsdA$aGFzaGhhc2hoYXNoaGFzaA");
        // Written straight into the file, because WritePassword() takes a password and this test
        // needs a ready-made record.
        platform::writePrivateProfileString(kSection, "SSifre", record, m_ini);
        WriteProtectionActive(true);
        setNextAnswer(mbOK);
        DialogScript script({type("Gizli"), click("BitBtn1"),
                             [&](TGetPassWdFrm* d) {
                                 QCOMPARE(shownMessages().size(), 1);
                                 const ShownMessage& m = shownMessages().first();
                                 QCOMPARE(m.caption, QStringLiteral("Hata"));
                                 QCOMPARE(m.buttons, MsgDlgButtons(mbOK));
                                 // filePath() gives forward slashes, while the message shows the
                                 // path in the platform's own form.
                                 QVERIFY2(m.text.contains(QDir::toNativeSeparators(m_ini)),
                                          qPrintable(m.text));
                                 QVERIFY(m.text.contains(QStringLiteral("[Sarmalkent 2.3]")));
                                 QVERIFY(m.text.contains(QStringLiteral("\"SSifre\"")));
                                 // Two separate pieces of the record are looked for, so that
                                 // showing just a part of it also fails the test.
                                 QVERIFY(!m.text.contains(QStringLiteral("argon2")));
                                 QVERIFY(!m.text.contains(QStringLiteral("c2FsdHNh")));
                                 QVERIFY(d->isVisible());
                                 // After the explanation the user can type again, just as after a
                                 // wrong password.
                                 QCOMPARE(QApplication::focusWidget(), edit1(d));
                             },
                             click("BitBtn2")});
        QVERIFY(!CheckPassword(true));
        // The unusable record must survive the failed check unchanged, since removing it is left
        // to the user.
        QCOMPARE(ReadPassword(), record); // nothing was written
    }
};

// Supplies main() with a QApplication, which widgets need; no Application title is required here
// because the expected captions are all "Hata".
QTEST_MAIN(TestGetPass)
#include "test_getpass.moc"
