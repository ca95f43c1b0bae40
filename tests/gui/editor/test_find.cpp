// Finding and replacing through the main window and its real dialogs: the
// selected text as search text, F3 with its beep and message, the focus
// going back to the page, Turkish letters, whole words, direction, and
// replacing all hits as one undo step.
#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "editor/finddialog.h"
#include "editor/findreplace.h"
#include "editor/replacedialog.h"
#include "guifixture.h"
#include "platform/application.h"
#include "platform/beep.h"
#include "platform/messagedlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

namespace {

// The text of the first page: Turkish letters in both cases.
const QString pageText = QStringLiteral(
    "İstanbul ve Isparta ılık, istanbullu ISPARTA. Kitap kitapçı KİTAP kitap'ta son.");

struct Scene : testsupport::BookScene {
    int beeps = 0;
    QList<int> messagesAtBeep;

    explicit Scene(const QString& text = pageText) : BookScene(Later{}) {
        makeBook({{"Giriş", "Arama", testsupport::rtfPage(text)},
                  {"Giriş", "Öteki", testsupport::rtfPage("başka")}});
        platform::clearShownMessages();
        platform::setBeepHook([this] {
            ++beeps;
            messagesAtBeep << int(platform::shownMessages().size());
        });
        openWindow();
        editor()->setFocus();
    }
    ~Scene() {
        platform::setBeepHook({});
        platform::clearAnswers();
    }
    FindDialog* findDialog() const { return form->findChild<FindDialog*>(); }
    ReplaceDialog* replaceDialog() const { return form->findChild<ReplaceDialog*>(); }
    QString selected() const { return editor()->textCursor().selectedText(); }
    int selectionStart() const { return editor()->textCursor().selectionStart(); }
    void select(int start, int end) const {
        QTextCursor c = editor()->textCursor();
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        editor()->setTextCursor(c);
    }
    void caretAt(int position) const { select(position, position); }
    // A key pressed in the page, as a person would.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const {
        QTest::keyClick(editor(), Qt::Key(key), modifiers);
    }
    QStringList messages() const {
        QStringList texts;
        for (const auto& m : platform::shownMessages())
            texts << m.caption + QStringLiteral(": ") + m.text;
        return texts;
    }
    // The page has the keyboard, or will have it when its window is active.
    bool editorHasFocus() const { return form->focusWidget() == editor(); }
};

template <class T> T* child(QWidget* dialog, const char* name) {
    return dialog->findChild<T*>(QLatin1String(name));
}

void retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    testsupport::typeText(box, text);
}

// With SK_SCREENSHOT_DIR set, saves the window as drawn and the whole
// screen, for a person to look at.
void screenshot(QWidget* window, const QString& name) {
    const QString dir = qEnvironmentVariable("SK_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QTest::qWait(200);
    window->grab().save(dir + "/" + name + ".png");
    if (QScreen* screen = window->screen())
        screen->grabWindow(0).save(dir + "/" + name + "-screen.png");
}

// Makes the window the one that takes the keys (and their shortcuts), as
// the window manager does when a person clicks into it.
void activate(QWidget* window) {
    window->windowHandle()->requestActivate();
    QTRY_COMPARE(QGuiApplication::focusWindow(), window->windowHandle());
}

void click(QWidget* dialog, const char* name) {
    auto* widget = child<QAbstractButton>(dialog, name);
    QVERIFY2(widget, name);
    QTest::mouseClick(widget, Qt::LeftButton);
}

} // namespace

class TestFind : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { platform::clearShownMessages(); }

    // Ctrl+F takes the selected word; with nothing selected the dialog keeps
    // its text. The toolbar button opens the same dialog.
    void findTakesTheSelectedText() {
        Scene s;
        s.select(12, 19); // "Isparta"
        s.key(Qt::Key_F, Qt::ControlModifier);
        FindDialog* dialog = s.findDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(child<QLineEdit>(dialog, "FindText")->text(), QString("Isparta"));
        QCOMPARE(dialog->windowTitle(), QString("Bul"));
        screenshot(dialog, "find");
        dialog->close();
        QVERIFY(s.editorHasFocus());
        s.caretAt(0);
        QTest::mouseClick(s.form->findChild<QToolButton*>("BtnBul"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(s.findDialog(), dialog);
        QCOMPARE(child<QLineEdit>(dialog, "FindText")->text(), QString("Isparta"));
    }

    void turkishLetters_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<QStringList>("hits"); // "position:text" of each hit in turn
        QTest::newRow("istanbul finds İstanbul")
            << "istanbul" << false << false << QStringList{"0:İstanbul", "26:istanbul"};
        QTest::newRow("ISPARTA finds no ı")
            << "ISPARTA" << false << false << QStringList{"12:Isparta", "37:ISPARTA"};
        QTest::newRow("ılık finds ILIK only with ı")
            << "ILIK" << false << false << QStringList{"20:ılık"};
        QTest::newRow("isparta misses Isparta") << "isparta" << false << false << QStringList{};
        QTest::newRow("kitap, whole words")
            << "KİTAP" << false << true << QStringList{"46:Kitap", "60:KİTAP", "66:kitap"};
        QTest::newRow("kitap, match case")
            << "kitap" << true << false << QStringList{"52:kitap", "66:kitap"};
        QTest::newRow("istanbul whole word, match case")
            << "istanbul" << true << true << QStringList{};
    }
    // Each search from the dialog's button: every hit in turn, then the
    // message for the text as typed.
    void turkishLetters() {
        QFETCH(QString, text);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(QStringList, hits);
        Scene s;
        s.caretAt(0);
        s.key(Qt::Key_F, Qt::ControlModifier);
        QWidget* dialog = s.findDialog();
        retype(child<QLineEdit>(dialog, "FindText"), text);
        if (matchCase)
            click(dialog, "MatchCase");
        if (wholeWord)
            click(dialog, "WholeWord");
        QStringList found;
        for (int i = 0; i <= hits.size(); ++i) {
            platform::clearShownMessages();
            click(dialog, "FindNextBtn");
            if (!platform::shownMessages().isEmpty())
                break;
            found << QStringLiteral("%1:%2").arg(s.selectionStart()).arg(s.selected());
        }
        QCOMPARE(found, hits);
        QCOMPARE(s.messages(),
                 QStringList{QStringLiteral("Dikkat !: Arama tamamlandı. \"%1\" adlı öğe "
                                            "bulunamadı.")
                                 .arg(text)});
        QVERIFY(dialog->isVisible());
    }

    void directionUp() {
        Scene s;
        s.caretAt(s.editor()->toPlainText().size());
        s.key(Qt::Key_F, Qt::ControlModifier);
        QWidget* dialog = s.findDialog();
        retype(child<QLineEdit>(dialog, "FindText"), "kitap");
        click(dialog, "DirectionUp");
        click(dialog, "FindNextBtn");
        QCOMPARE(s.selectionStart(), 66);
        click(dialog, "FindNextBtn");
        QCOMPARE(s.selectionStart(), 60);
        // F3 goes on in the same direction.
        dialog->close();
        s.key(Qt::Key_F3);
        QCOMPARE(s.selectionStart(), 52);
        QCOMPARE(s.beeps, 0);
    }

    // F3 before any search: only a beep, and the page keeps the keyboard.
    void f3WithoutSearchBeeps() {
        Scene s;
        s.caretAt(3);
        s.key(Qt::Key_F3);
        QCOMPARE(s.beeps, 1);
        QVERIFY(s.messages().isEmpty());
        QVERIFY(s.editorHasFocus());
        QCOMPARE(s.editor()->textCursor().position(), 3);
    }

    // Nothing (more) found by F3: the message first, then the beep; again
    // on the next F3. The search text is shown exactly as typed.
    void f3NotFoundShowsTheMessageThenBeeps() {
        Scene s;
        s.key(Qt::Key_F, Qt::ControlModifier);
        QWidget* dialog = s.findDialog();
        const QString odd = QStringLiteral("\"%1 %s yüzde%\"");
        retype(child<QLineEdit>(dialog, "FindText"), odd);
        click(dialog, "FindNextBtn");
        const QString message =
            QStringLiteral("Dikkat !: Arama tamamlandı. \"") + odd + "\" adlı öğe bulunamadı.";
        QCOMPARE(s.messages(), QStringList{message});
        QCOMPARE(platform::shownMessages().first().buttons, int(platform::mbOK));
        QCOMPARE(s.beeps, 0);
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
        s.key(Qt::Key_F3);
        QCOMPARE(s.messages(), (QStringList{message, message}));
        QCOMPARE(s.messagesAtBeep, QList<int>{2});
        QVERIFY(s.editorHasFocus());
    }

    void f3RepeatsTheLastSearch() {
        Scene s;
        s.caretAt(0);
        s.key(Qt::Key_F, Qt::ControlModifier);
        QWidget* dialog = s.findDialog();
        retype(child<QLineEdit>(dialog, "FindText"), "ıSPARTA");
        click(dialog, "FindNextBtn");
        QVERIFY(s.messages().isEmpty());
        activate(dialog);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QVERIFY(s.form->isVisible());
        QVERIFY(s.editorHasFocus());
        activate(s.form.get());
        QCOMPARE(s.selectionStart(), 12);
        s.key(Qt::Key_F3);
        QCOMPARE(s.selectionStart(), 37);
        QCOMPARE(s.selected(), QString("ISPARTA"));
        QVERIFY(s.editorHasFocus());
        QCOMPARE(s.beeps, 0);
        // The dialog's current text counts, even when it has not searched.
        s.key(Qt::Key_F, Qt::ControlModifier);
        retype(child<QLineEdit>(dialog, "FindText"), "son");
        dialog->close();
        s.key(Qt::Key_F3);
        QCOMPARE(s.selected(), QString("son"));
    }

    // The Replace dialog keeps the replacement typed earlier; a dialog made
    // after the other starts with the other's search text.
    void replaceKeepsItsTexts() {
        Scene s;
        s.select(0, 8);
        s.key(Qt::Key_D, Qt::ControlModifier);
        ReplaceDialog* dialog = s.replaceDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QString("Değiştir"));
        QCOMPARE(child<QLineEdit>(dialog, "FindText")->text(), QString("İstanbul"));
        retype(child<QLineEdit>(dialog, "ReplaceText"), "İzmir");
        click(dialog, "CancelBtn");
        QVERIFY(!dialog->isVisible());
        QVERIFY(s.editorHasFocus());
        s.select(12, 19);
        s.key(Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(child<QLineEdit>(dialog, "FindText")->text(), QString("Isparta"));
        QCOMPARE(child<QLineEdit>(dialog, "ReplaceText")->text(), QString("İzmir"));
        screenshot(dialog, "replace");
        s.caretAt(0);
        s.key(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(child<QLineEdit>(s.findDialog(), "FindText")->text(), QString("Isparta"));
    }

    // Replace: a selected hit is replaced and the next one selected; the page
    // goes into editing as with typing.
    void replaceOneByOne() {
        Scene s;
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
        s.caretAt(0);
        s.key(Qt::Key_D, Qt::ControlModifier);
        QWidget* dialog = s.replaceDialog();
        retype(child<QLineEdit>(dialog, "FindText"), "kitap");
        retype(child<QLineEdit>(dialog, "ReplaceText"), "defter");
        click(dialog, "WholeWord");
        // Not on a hit: the first replace only finds.
        click(dialog, "ReplaceBtn");
        QCOMPARE(s.selected(), QString("Kitap"));
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
        click(dialog, "ReplaceBtn");
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        QCOMPARE(s.selected(), QString("KİTAP"));
        QVERIFY(s.editor()->toPlainText().contains("defter kitapçı KİTAP"));
        click(dialog, "ReplaceBtn");
        click(dialog, "ReplaceBtn");
        QCOMPARE(s.editor()->toPlainText().mid(46).trimmed(),
                 QString("defter kitapçı defter defter'ta son."));
        QCOMPARE(s.messages(),
                 QStringList{"Dikkat !: Arama tamamlandı. \"kitap\" adlı öğe bulunamadı."});
        // Stored by the usual path.
        s.form->Table1->post();
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
    }

    // Replace all: every hit from the caret on, one content change and one
    // selection change, and one undo takes it all back.
    void replaceAllIsOneUndoStep() {
        Scene s;
        const QString before = s.editor()->toPlainText();
        s.caretAt(0);
        s.key(Qt::Key_D, Qt::ControlModifier);
        QWidget* dialog = s.replaceDialog();
        retype(child<QLineEdit>(dialog, "FindText"), "kitap");
        retype(child<QLineEdit>(dialog, "ReplaceText"), "defter");
        click(dialog, "WholeWord");
        QSignalSpy content(s.editor(), &QTextEdit::textChanged);
        QSignalSpy selection(s.editor(), &QTextEdit::selectionChanged);
        click(dialog, "ReplaceAllBtn");
        QCOMPARE(content.count(), 1);
        QCOMPARE(selection.count(), 1);
        QCOMPARE(s.editor()->toPlainText(),
                 QString(before).replace("Kitap kitapçı KİTAP kitap'ta",
                                         "defter kitapçı defter defter'ta"));
        QVERIFY(s.messages().isEmpty());
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        // Nothing left: the message.
        click(dialog, "ReplaceAllBtn");
        QCOMPARE(s.messages(),
                 QStringList{"Dikkat !: Arama tamamlandı. \"kitap\" adlı öğe bulunamadı."});
        dialog->close();
        s.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(s.editor()->toPlainText(), before);
    }

    // A page made read-only while the Replace dialog is open is searched
    // but not changed; while the book is read-only the command is off.
    void readOnlyPageIsNotReplaced() {
        Scene s;
        const QString before = s.editor()->toPlainText();
        s.caretAt(0);
        s.key(Qt::Key_D, Qt::ControlModifier);
        QWidget* dialog = s.replaceDialog();
        s.form->SetReadOnly(true);
        QVERIFY(!s.form->findChild<QAction*>("BulDegistir1")->isEnabled());
        retype(child<QLineEdit>(dialog, "FindText"), "kitap");
        retype(child<QLineEdit>(dialog, "ReplaceText"), "defter");
        click(dialog, "ReplaceBtn");
        QCOMPARE(s.selected(), QString("Kitap"));
        click(dialog, "ReplaceBtn");
        click(dialog, "ReplaceAllBtn");
        QCOMPARE(s.editor()->toPlainText(), before);
        QCOMPARE(s.beeps, 2);
        QVERIFY(s.messages().isEmpty());
    }

    // The find buttons wait for a text; Enter searches.
    void buttonsWaitForAText() {
        Scene s;
        s.caretAt(0);
        s.key(Qt::Key_D, Qt::ControlModifier);
        QWidget* dialog = s.replaceDialog();
        auto* text = child<QLineEdit>(dialog, "FindText");
        retype(text, "");
        for (const char* name : {"FindNextBtn", "ReplaceBtn", "ReplaceAllBtn"})
            QVERIFY2(!child<QPushButton>(dialog, name)->isEnabled(), name);
        testsupport::typeText(text, "ılık");
        for (const char* name : {"FindNextBtn", "ReplaceBtn", "ReplaceAllBtn"})
            QVERIFY2(child<QPushButton>(dialog, name)->isEnabled(), name);
        QTest::keyClick(text, Qt::Key_Return);
        QCOMPARE(s.selected(), QString("ılık"));
        QVERIFY(dialog->isVisible());
    }

    // A hit under the dialog moves the dialog off it.
    void dialogMovesOffTheHit() {
        Scene s;
        s.caretAt(0);
        s.key(Qt::Key_F, Qt::ControlModifier);
        QWidget* dialog = s.findDialog();
        QTextCursor hit = s.editor()->textCursor();
        hit.setPosition(pageText.indexOf("son"));
        const QPoint at = s.editor()->viewport()->mapToGlobal(s.editor()->cursorRect(hit).center());
        dialog->move(at - QPoint(dialog->width() / 2, dialog->height() / 2));
        retype(child<QLineEdit>(dialog, "FindText"), "son");
        click(dialog, "FindNextBtn");
        QCOMPARE(s.selected(), QString("son"));
        QRect rect = s.editor()->cursorRect(s.editor()->textCursor());
        rect.moveTopLeft(s.editor()->viewport()->mapToGlobal(rect.topLeft()));
        QVERIFY(!dialog->frameGeometry().intersects(rect));
    }
};

SK_TEST_MAIN(TestFind)
#include "test_find.moc"
