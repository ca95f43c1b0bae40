// The formatting bar and the editor state through the real main window: the
// bar's controls, the mirroring of the formatting at the caret, the caret
// position and modified mark in the status bar, the undo and redo captions,
// the character, paragraph and clipboard commands, and how a format change
// reaches the book.

#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/application.h"
#include "rtf/rtf.h"

#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>

namespace {

// An RTF page from a body of RTF paragraphs.
QByteArray rtfBody(const QByteArray& body) {
    return "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset162 Arial;}}"
           "\\viewkind4\\uc1\\pard\\f0\\fs20 " +
           body + "\n}";
}

// A book whose first page (the one shown at start) is the given RTF.
struct Scene : testsupport::BookScene {
    explicit Scene(const QByteArray& firstPage = testsupport::rtfPage("bir iki üç"))
        : BookScene({{"Giriş", "Başlarken", firstPage},
                     {"Giriş", "Kurulum", testsupport::rtfPage("ikinci sayfa")}}) {
        editor()->setFocus();
    }
    QSpinBox* sizeBox() const { return find<QSpinBox>("Edit1"); }
    QComboBox* fontBox() const { return find<QComboBox>("ComboBox1"); }
    void click(const char* name) const { QTest::mouseClick(button(name), Qt::LeftButton); }
    void key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, int times = 1) const {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(editor(), Qt::Key(key), mods);
    }
    void home() const { key(Qt::Key_Home, Qt::ControlModifier); }
    // The character format of the character at a position.
    QTextCharFormat formatAt(int position) const {
        QTextCursor c(editor()->document());
        c.setPosition(position + 1);
        return c.charFormat();
    }
    bool down(const char* name) const { return button(name)->isChecked(); }
};

// A page with a picture between "a" and "b".
QByteArray pageWithPicture() {
    QTextDocument document;
    QTextCursor cursor(&document);
    cursor.insertText(QStringLiteral("a"));
    cursor.insertImage(rtf::makePicture(&document, testsupport::pngBytes()));
    cursor.insertText(QStringLiteral("b"));
    return rtf::write(&document);
}

// Accepts or cancels the next modal colour dialog after choosing a colour.
void answerColorDialog(bool accept, QColor choose, QColor* shown) {
    QTimer::singleShot(0, [=] {
        auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        *shown = dialog->currentColor();
        dialog->setCurrentColor(choose);
        accept ? dialog->accept() : dialog->reject();
    });
}

} // namespace

class TestKitapFormat : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        testsupport::clearDialogs();
        QGuiApplication::clipboard()->clear();
    }

    // The bar's controls in order, with their pictures, hints and kinds.
    void barControls() {
        Scene s;
        QStringList names;
        for (QAction* a : s.form->ToolBar2->actions())
            names << (a->isSeparator() ? QStringLiteral("-")
                                       : s.form->ToolBar2->widgetForAction(a)->objectName());
        QCOMPARE(names, (QStringList{"BtnKalin", "BtnItalic",   "BtnCizgi",  "-",    "BtnSol",
                                     "BtnOrta",  "BtnSag",      "BtnYasla",  "-",    "BtnMadde",
                                     "-",        "BtnUst",      "BtnAlt",    "-",    "BtnRenk",
                                     "-",        "BtnGeri",     "BtnIleri",  "-",    "BtnKes",
                                     "BtnKopya", "BtnYapistir", "ComboBox1", "Edit1"}));
        struct Row {
            const char* name;
            int picture;
            const char* tooltip;
            const char* status;
            bool toggle;
        };
        const Row rows[] = {
            {"BtnKalin", 6, "Kalın ", "Kalın yazı stili", true},
            {"BtnItalic", 7, "İtalik Yazı ", "İtalik yazı stili", true},
            {"BtnCizgi", 8, "Alt Çizgili ", "Alt çizgili yazı stili", true},
            {"BtnSol", 11, "Sola Hizala ", "Metni sola hizala", true},
            {"BtnOrta", 13, "Ortala ", "Metni ortala", true},
            {"BtnSag", 12, "Sağa Hizala ", "Metni sağa hizala", true},
            {"BtnYasla", 14, "Yasla ", "Metni iki yana hizala", true},
            {"BtnMadde", 15, "Madde İmi ", "Metne madde imi uygula", true},
            {"BtnUst", 17, "Üst Karakter ", "Üst karakter stili", true},
            {"BtnAlt", 16, "Alt Karakter ", "Alt karakter stili", true},
            {"BtnRenk", 23, "Renk ", "Renk uygula", false},
            {"BtnGeri", 18, "Geri Al (Ctrl+Z)", "İşlemi geri al", false},
            {"BtnIleri", 19, "İleri Al (Ctrl+Y)", "İşlemi tekrarla", false},
            {"BtnKes", 20, "Kes (Ctrl+X)", "Panoya al", false},
            {"BtnKopya", 21, "Kopyala (Ctrl+C)", "Panoya kopyala", false},
            {"BtnYapistir", 22, "Yapıştır (Ctrl+V)", "Panodan yapıştır", false},
        };
        for (const Row& row : rows) {
            QToolButton* b = s.button(row.name);
            QVERIFY2(b, row.name);
            const QImage expected =
                QIcon(QStringLiteral(":/icons/%1.svg").arg(row.picture)).pixmap(16, 16).toImage();
            QCOMPARE(b->icon().pixmap(16, 16).toImage(), expected);
            QCOMPARE(b->toolTip(), QString::fromUtf8(row.tooltip));
            QCOMPARE(b->statusTip(), QString::fromUtf8(row.status));
            QCOMPARE(b->isCheckable(), row.toggle);
            QVERIFY(!b->accessibleName().isEmpty());
        }
        // At the window's restored width with a wider tree, nothing overflows.
        s.form->setTreePanelWidth(250);
        for (QAction* a : s.form->ToolBar2->actions())
            if (!a->isSeparator())
                QTRY_VERIFY(s.form->ToolBar2->widgetForAction(a)->isVisible());
        QCOMPARE(s.fontBox()->width(), 104);
        QCOMPARE(s.fontBox()->toolTip(), QStringLiteral("Yazı Stili "));
        QCOMPARE(s.fontBox()->statusTip(), QStringLiteral("Yazı stili seç"));
        QCOMPARE(s.sizeBox()->width(), 40);
        QCOMPARE(s.sizeBox()->minimum(), 6);
        QCOMPARE(s.sizeBox()->maximum(), 25);
    }

    // The font box lists the installed families in the system's order and
    // starts on "MS Sans Serif".
    void fontBoxBeforeMirroring() {
        testsupport::BookScene s(QList<testsupport::Page>(), testsupport::BookScene::Show::Hidden);
        TForm1& form = s.window();
        auto* box = form.findChild<QComboBox*>("ComboBox1");
        QCOMPARE(box->currentText(), QStringLiteral("MS Sans Serif"));
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        QStringList families = QFontDatabase::families();
        if (!families.contains(QStringLiteral("MS Sans Serif")))
            families.prepend(QStringLiteral("MS Sans Serif"));
        QCOMPARE(items, families);
        QCOMPARE(form.findChild<QSpinBox*>("Edit1")->value(), 10);
    }

    // Panel 2 after a caret move: line and column from 1, right-aligned in
    // three places, wider when the number needs it.
    void caretStatus() {
        QByteArray body;
        for (int i = 1; i <= 1300; ++i)
            body += "sat\\u305?r " + QByteArray::number(i) + "\\par\n";
        Scene s(rtfBody(body));
        s.home();
        s.key(Qt::Key_Right);
        s.key(Qt::Key_Left);
        QCOMPARE(s.panel(2), QStringLiteral("  Satır:   1  Karakter:   1"));
        s.key(Qt::Key_Down, Qt::NoModifier, 1233);
        s.key(Qt::Key_Right, Qt::NoModifier, 4);
        QCOMPARE(s.panel(2), QStringLiteral("  Satır: 1234  Karakter:   5"));
        s.key(Qt::Key_End);
        QCOMPARE(s.panel(2), QStringLiteral("  Satır: 1234  Karakter:  11"));
    }

    // A wrapped paragraph counts as several lines; the column starts again
    // on each line. A narrower window wraps more.
    void caretStatusOnWrappedLines() {
        Scene s(rtfBody(QByteArray("kelime ").repeated(200) + "\\par son\\par"));
        s.home();
        s.key(Qt::Key_Down);
        QCOMPARE(s.panel(2).left(14), QStringLiteral("  Satır:   2  "));
        QCOMPARE(s.panel(2), QStringLiteral("  Satır:   2  Karakter:   1"));
        s.key(Qt::Key_End, Qt::ControlModifier);
        const QString wide = s.panel(2);
        s.form->resize(s.form->minimumSize());
        QTRY_VERIFY(s.panel(2) != wide);
        const int lineWide = wide.mid(9, 4).trimmed().toInt();
        const int lineNarrow = s.panel(2).mid(9, 4).trimmed().toInt();
        QVERIFY2(lineNarrow > lineWide, qPrintable(wide + " / " + s.panel(2)));
        QVERIFY(lineWide > 3);
    }

    // Typing marks the page modified; the next caret move shows the caret.
    void modifiedMark() {
        Scene s;
        s.home();
        QTest::keyClicks(s.editor(), "x");
        QCOMPARE(s.panel(2), QStringLiteral("  E - K İ T A P"));
        s.key(Qt::Key_Right);
        QCOMPARE(s.panel(2), QStringLiteral("  Satır:   1  Karakter:   3"));
    }

    // Text of 36 points shows 25 in the size box and nothing is written back.
    void sizeAboveTheBoxShowsItsMaximum() {
        Scene s(rtfBody("\\fs72 b\\u252?y\\u252?k\\par"));
        s.home();
        s.key(Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(s.sizeBox()->value(), 25);
        QCOMPARE(s.formatAt(0).fontPointSize(), 36.0);
        QCOMPARE(s.state(), data::TableState::Browse);
        QVERIFY(!s.editor()->document()->isModified());
    }

    // A size typed into the box formats the selection.
    void sizeTyped() {
        Scene s;
        s.home();
        s.key(Qt::Key_Right, Qt::ShiftModifier, 3);
        QCOMPARE(s.sizeBox()->value(), 10);
        QLineEdit* line = s.sizeBox()->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, "12");
        QCOMPARE(s.formatAt(0).fontPointSize(), 12.0);
        QCOMPARE(s.formatAt(2).fontPointSize(), 12.0);
        QCOMPARE(s.formatAt(4).fontPointSize(), 10.0);
        QCOMPARE(s.state(), data::TableState::Edit);
    }

    // A size typed with real keys into the box, ended by Enter or by leaving
    // the box: a number outside the range is brought to the nearest bound.
    void sizeTypedIsBroughtIntoRange_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        QTest::addColumn<int>("size");
        QTest::newRow("30, Enter") << "30" << true << 25;
        QTest::newRow("30, leaving") << "30" << false << 25;
        QTest::newRow("100, Enter") << "100" << true << 25;
        QTest::newRow("3, Enter") << "3" << true << 6;
        QTest::newRow("0, leaving") << "0" << false << 6;
        QTest::newRow("18, Enter") << "18" << true << 18;
    }
    void sizeTypedIsBroughtIntoRange() {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        QFETCH(int, size);
        Scene s;
        s.home();
        s.key(Qt::Key_Right, Qt::ShiftModifier, 3);
        QLineEdit* line = s.sizeBox()->findChild<QLineEdit*>();
        QTest::mouseClick(line, Qt::LeftButton);
        // The keys go where the focus is, as a person's would.
        QWidget* box = QApplication::focusWidget();
        QCOMPARE(box, s.sizeBox());
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, enter ? Qt::Key_Return : Qt::Key_Tab);
        QVERIFY(enter || QApplication::focusWidget() != box);
        QCOMPARE(s.sizeBox()->value(), size);
        QCOMPARE(line->text(), QString::number(size));
        QCOMPARE(s.formatAt(0).fontPointSize(), double(size));
        QCOMPARE(s.formatAt(2).fontPointSize(), double(size));
        QCOMPARE(s.formatAt(4).fontPointSize(), 10.0);
    }

    // Bold with nothing selected makes the whole word at the caret bold; the
    // record goes into editing and the page is stored as usual.
    void boldWordWithoutSelection() {
        Scene s;
        s.home();
        s.key(Qt::Key_Right, Qt::NoModifier, 5); // inside "iki"
        QVERIFY(!s.down("BtnKalin"));
        s.click("BtnKalin");
        for (int i = 0; i < 10; ++i)
            QCOMPARE(s.formatAt(i).fontWeight() == QFont::Bold, i >= 4 && i <= 6);
        QCOMPARE(s.editor()->textCursor().position(), 5);
        QCOMPARE(s.state(), data::TableState::Edit);
        s.key(Qt::Key_Right);
        QVERIFY(s.down("BtnKalin"));
        platform::Application::instance()->doIdle();
        s.action("Kaydet1")->trigger();
        QCOMPARE(s.state(), data::TableState::Browse);
        QVERIFY(s.storedPage("Başlarken").contains("\\b iki\\b0"));
    }

    // Clearing one flag keeps the others per character.
    void styleFlagsAreIndependent() {
        Scene s(rtfBody("\\b bir \\i iki\\i0\\b0\\par"));
        s.home();
        s.key(Qt::Key_End, Qt::ShiftModifier);
        QVERIFY(s.down("BtnKalin"));
        QVERIFY(!s.down("BtnItalic"));
        s.click("BtnKalin");
        QCOMPARE(s.formatAt(0).fontWeight(), int(QFont::Normal));
        QCOMPARE(s.formatAt(5).fontWeight(), int(QFont::Normal));
        QVERIFY(!s.formatAt(0).fontItalic());
        QVERIFY(s.formatAt(5).fontItalic());
        s.click("BtnCizgi");
        QVERIFY(s.formatAt(0).fontUnderline());
        QVERIFY(s.formatAt(6).fontUnderline());
        s.click("BtnItalic");
        QVERIFY(s.formatAt(0).fontItalic());
    }

    // The two script buttons: one rule, superscript first.
    void scriptButtons() {
        Scene s;
        s.home();
        s.key(Qt::Key_Right, Qt::ShiftModifier, 3);
        const auto script = [&] { return s.formatAt(1).verticalAlignment(); };
        s.click("BtnUst");
        QCOMPARE(script(), QTextCharFormat::AlignSuperScript);
        s.click("BtnAlt");
        QVERIFY(s.down("BtnUst"));
        QVERIFY(s.down("BtnAlt"));
        QCOMPARE(script(), QTextCharFormat::AlignSuperScript);
        // The next mirroring shows the text as it is.
        s.key(Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(s.down("BtnUst"));
        QVERIFY(!s.down("BtnAlt"));
        s.click("BtnAlt");
        QCOMPARE(s.formatAt(0).verticalAlignment(), QTextCharFormat::AlignSuperScript);
        s.click("BtnUst");
        QCOMPARE(s.formatAt(0).verticalAlignment(), QTextCharFormat::AlignSubScript);
        s.click("BtnAlt");
        QCOMPARE(s.formatAt(0).verticalAlignment(), QTextCharFormat::AlignNormal);
        s.key(Qt::Key_Left, Qt::ShiftModifier);
        QVERIFY(!s.down("BtnUst"));
        QVERIFY(!s.down("BtnAlt"));
    }

    // The alignment buttons follow the caret at once; the menu's check
    // marks wait for the next content change. Justify has no menu item.
    void alignmentMirroring() {
        Scene s(rtfBody("sol\\par\\pard\\qc orta\\par\\pard\\qj yasla\\par\\pard\\qr sag\\par"));
        const auto checks = [&] {
            return QList<bool>{s.action("SolaHizala1")->isChecked(),
                               s.action("Ortala1")->isChecked(),
                               s.action("SagaHizala1")->isChecked()};
        };
        s.home();
        QVERIFY(s.down("BtnSol"));
        QCOMPARE(checks(), (QList<bool>{true, false, false}));
        s.key(Qt::Key_Down);
        QVERIFY(s.down("BtnOrta"));
        QVERIFY(!s.down("BtnSol"));
        QCOMPARE(checks(), (QList<bool>{true, false, false}));
        QTest::keyClicks(s.editor(), "x");
        QCOMPARE(checks(), (QList<bool>{false, true, false}));
        s.key(Qt::Key_Down);
        QVERIFY(s.down("BtnYasla"));
        QTest::keyClicks(s.editor(), "x");
        QCOMPARE(checks(), (QList<bool>{false, false, false}));
        s.key(Qt::Key_Down);
        QVERIFY(s.down("BtnSag"));
        QVERIFY(!s.down("BtnYasla"));
        // Clicking a button that is down still writes its alignment; the
        // menu item runs the same handler.
        s.click("BtnSag");
        QVERIFY(s.down("BtnSag"));
        QCOMPARE(checks(), (QList<bool>{false, false, true}));
        s.action("SolaHizala1")->trigger();
        QCOMPARE(s.editor()->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        QCOMPARE(checks(), (QList<bool>{true, false, false}));
        QVERIFY(s.down("BtnSol"));
        QTest::keyClick(s.editor(), Qt::Key_R, Qt::ControlModifier);
        QVERIFY(s.down("BtnOrta"));
        QCOMPARE(checks(), (QList<bool>{false, true, false}));
        s.click("BtnYasla");
        QCOMPARE(checks(), (QList<bool>{false, false, false}));
    }

    // Bullets on and off; a left indent below 10 points is raised to 10.
    void bullets() {
        Scene s;
        s.click("BtnMadde");
        QTextBlock block = s.editor()->document()->firstBlock();
        QVERIFY(block.textList());
        QVERIFY(block.blockFormat().leftMargin() >= 13.3);
        s.key(Qt::Key_Right);
        QVERIFY(s.down("BtnMadde"));
        s.click("BtnMadde");
        block = s.editor()->document()->firstBlock();
        QVERIFY(!block.textList());
        QCOMPARE(block.blockFormat().leftMargin(), 0.0);
    }

    // Undo captions name what the step did, after any undo and redo.
    void undoCaptions() {
        Scene s;
        QAction* geri = s.action("Geri1");
        QAction* ileri = s.action("Ileri1");
        QCOMPARE(geri->text(), QStringLiteral("Geri "));
        QVERIFY(!geri->isEnabled());
        QVERIFY(!s.button("BtnGeri")->isEnabled());
        QVERIFY(!s.button("BtnIleri")->isEnabled());
        s.home();
        QTest::keyClicks(s.editor(), "yeni ");
        QCOMPARE(geri->text(), QStringLiteral("Geri Yazılan"));
        QVERIFY(geri->isEnabled());
        QVERIFY(s.button("BtnGeri")->isEnabled());
        s.key(Qt::Key_Backspace);
        QCOMPARE(geri->text(), QStringLiteral("Geri Silinen"));
        s.key(Qt::Key_Left, Qt::ShiftModifier, 4);
        s.click("BtnKes");
        QCOMPARE(geri->text(), QStringLiteral("Geri Kesilen"));
        s.key(Qt::Key_End);
        s.click("BtnYapistir");
        QCOMPARE(geri->text(), QStringLiteral("Geri Yapıştırılan"));
        QCOMPARE(s.page(), QStringLiteral("bir iki üçyeni"));
        // Keys in the editor give the same types.
        QTest::keyClick(s.editor(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(geri->text(), QStringLiteral("Geri Yapıştırılan"));
        s.key(Qt::Key_Left, Qt::ShiftModifier, 2);
        QTest::keyClick(s.editor(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(geri->text(), QStringLiteral("Geri Kesilen"));

        // Back through the steps and forward again.
        const QStringList expected = {"Kesilen", "Yapıştırılan", "Yapıştırılan",
                                      "Kesilen", "Silinen",      "Yazılan"};
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(geri->text(), QStringLiteral("Geri ") + expected[i]);
            s.click("BtnGeri");
            QCOMPARE(ileri->text(), QStringLiteral("İleri ") + expected[i]);
            QVERIFY(ileri->isEnabled());
            QVERIFY(s.button("BtnIleri")->isEnabled());
        }
        QCOMPARE(s.page(), QStringLiteral("bir iki üç"));
        QCOMPARE(geri->text(), QStringLiteral("Geri "));
        QVERIFY(!geri->isEnabled());
        s.action("Ileri1")->trigger();
        QCOMPARE(geri->text(), QStringLiteral("Geri Yazılan"));
        QCOMPARE(ileri->text(), QStringLiteral("İleri Silinen"));
        QTest::keyClick(s.editor(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(geri->text(), QStringLiteral("Geri Silinen"));
        QTest::keyClick(s.editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(geri->text(), QStringLiteral("Geri Yazılan"));
        // A new step ends what could be redone.
        QTest::keyClicks(s.editor(), "z");
        QCOMPARE(ileri->text(), QStringLiteral("İleri "));
        QVERIFY(!ileri->isEnabled());
        QVERIFY(!s.button("BtnIleri")->isEnabled());
        // A format change is a step of no named type.
        s.key(Qt::Key_Left, Qt::ShiftModifier);
        s.click("BtnKalin");
        QCOMPARE(geri->text(), QStringLiteral("Geri "));
        QVERIFY(geri->isEnabled());
    }

    // A drop is a step of its own type.
    void undoCaptionAfterDragAndDrop() {
        Scene s;
        auto* mime = new QMimeData;
        mime->setText(QStringLiteral("bırakılan "));
        QWidget* viewport = s.editor()->viewport();
        const QPoint at = s.editor()->cursorRect(s.editor()->textCursor()).center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QVERIFY(s.page().contains(QStringLiteral("bırakılan")));
        QCOMPARE(s.action("Geri1")->text(), QStringLiteral("Geri Düzenlenen"));
        QCOMPARE(s.state(), data::TableState::Edit);
        s.click("BtnGeri");
        QCOMPARE(s.action("Ileri1")->text(), QStringLiteral("İleri Düzenlenen"));
        delete mime;
    }

    // Copy and cut go with a selection; paste and select all never grey.
    void clipboardEnabling() {
        Scene s;
        const QStringList copyCut = {"BtnKopya", "BtnKes"};
        const QStringList copyCutItems = {"Kopyala1", "Kopyala2", "Kes1", "Kes2"};
        const auto check = [&](bool enabled) {
            for (const QString& name : copyCut)
                QCOMPARE(s.button(name)->isEnabled(), enabled);
            for (const QString& name : copyCutItems)
                QCOMPARE(s.action(name)->isEnabled(), enabled);
            QVERIFY(s.button("BtnYapistir")->isEnabled());
            for (const char* name : {"Yapistir1", "Yapistir2", "TumunuSec1", "TumunuSec2"})
                QVERIFY(s.action(name)->isEnabled());
        };
        s.home();
        check(false);
        s.key(Qt::Key_Right, Qt::ShiftModifier);
        check(true);
        s.click("BtnKopya");
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("b"));
        s.key(Qt::Key_Right);
        check(false);
        s.action("TumunuSec2")->trigger();
        check(true);
        // Paste over the selection from the empty clipboard changes nothing
        // visible.
        QGuiApplication::clipboard()->clear();
        const data::TableState before = s.state();
        s.click("BtnYapistir");
        QCOMPARE(s.page(), QStringLiteral("bir iki üç"));
        QCOMPARE(s.editor()->textCursor().selectionStart(), 0);
        QCOMPARE(s.editor()->textCursor().selectionEnd(),
                 s.editor()->document()->characterCount() - 1);
        QCOMPARE(s.state(), before);
    }

    // "Resim Özellikleri" is for exactly one picture selected.
    void pictureProperties() {
        Scene s(pageWithPicture());
        QAction* item = s.action("ResimOzellikleri1");
        s.home();
        QVERIFY(!item->isEnabled());
        s.key(Qt::Key_Right);
        s.key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(s.editor()->selectionType(), 2);
        QVERIFY(item->isEnabled());
        s.key(Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(s.editor()->selectionType(), 3);
        QVERIFY(!item->isEnabled());
        s.key(Qt::Key_Right);
        QVERIFY(!item->isEnabled());
    }

    // The colour dialog opens on the colour chosen last time; a cancel
    // writes nothing.
    void colour() {
        Scene s;
        s.home();
        s.key(Qt::Key_Right, Qt::ShiftModifier, 3);
        QColor shown;
        answerColorDialog(true, QColor(200, 0, 0), &shown);
        s.click("BtnRenk");
        QCOMPARE(shown, QColor(Qt::black));
        QCOMPARE(s.formatAt(0).foreground().color(), QColor(200, 0, 0));
        QCOMPARE(s.formatAt(4).foreground().style(), Qt::NoBrush);
        s.key(Qt::Key_End);
        s.key(Qt::Key_Left, Qt::ShiftModifier, 2);
        answerColorDialog(false, QColor(0, 0, 200), &shown);
        s.click("BtnRenk");
        QCOMPARE(shown, QColor(200, 0, 0));
        QCOMPARE(s.formatAt(8).foreground().style(), Qt::NoBrush);
    }

    // The font box mirrors the name at the caret; a pick writes it.
    void fontName() {
        Scene s;
        s.home();
        QCOMPARE(s.fontBox()->currentText(), QStringLiteral("Arial"));
        s.key(Qt::Key_Right, Qt::ShiftModifier, 3);
        QComboBox* box = s.fontBox();
        const int other = box->currentIndex() == 0 ? 1 : 0;
        box->setFocus();
        QTest::keyClick(box, other < box->currentIndex() ? Qt::Key_Up : Qt::Key_Down);
        const QString picked = box->currentText();
        QVERIFY(picked != QStringLiteral("Arial"));
        QCOMPARE(s.formatAt(0).fontFamilies().toStringList(), QStringList{picked});
        QCOMPARE(s.formatAt(4).fontFamilies().toStringList(), QStringList{"Arial"});
        QCOMPARE(s.state(), data::TableState::Edit);
    }

    // A read-only page takes no formatting and no undo: the buttons are off.
    void readOnlyTakesNoFormat() {
        Scene s;
        s.form->SetReadOnly(true);
        s.home();
        s.key(Qt::Key_Right, Qt::ShiftModifier, 3);
        for (const char* name : {"BtnKalin", "BtnUst", "BtnMadde", "BtnOrta"}) {
            QVERIFY2(!s.button(name)->isEnabled(), name);
            s.click(name);
        }
        QCOMPARE(s.formatAt(0).fontWeight(), int(QFont::Normal));
        QCOMPARE(s.formatAt(0).verticalAlignment(), QTextCharFormat::AlignNormal);
        QVERIFY(!s.editor()->document()->firstBlock().textList());
        QCOMPARE(s.state(), data::TableState::Browse);
        QVERIFY(!s.editor()->document()->isModified());
    }
};

SK_TEST_MAIN(TestKitapFormat)
#include "test_kitap_format.moc"
