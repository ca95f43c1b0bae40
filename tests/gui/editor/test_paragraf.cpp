// The paragraph settings dialog through the main window: what it shows,
// the order in which it writes, the justified paragraph, Esc, and the
// spacing group on an engine without paragraph spacing.
#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "editor/paragrafayar.h"
#include "guifixture.h"
#include "richedit/paragraph.h"
#include "rtf/rtf.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QWindow>

#include <functional>

namespace {

// `words` lands directly after the first paragraph's \pard, and the backslash of the following \f0
// ends its last control word, so no separating blank is needed. The second paragraph starts with a
// \pard of its own, so the formatting under test stays on the first.
QByteArray pageWith(const QString& words) {
    return "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset162 Arial;}}"
           "\\viewkind4\\uc1\\pard" +
           words.toLatin1() +
           "\\f0\\fs20 Birinci paragraf biraz uzun bir metin\\par\n"
           "\\pard\\f0\\fs20 Ikinci paragraf\\par\n}";
}

struct Scene : testsupport::BookScene {
    // Puts the caret inside the first word with nothing selected, so the dialog reads and writes
    // the paragraph that carries `words`, and gives the editor the focus that the closing dialog
    // is expected to return.
    explicit Scene(const QString& words) : BookScene({{"Giriş", "Paragraf", pageWith(words)}}) {
        editor()->setFocus();
        QTextCursor c = editor()->textCursor();
        c.setPosition(3);
        editor()->setTextCursor(c);
    }
    QByteArray rtf() const { return rtf::write(editor()->document()); }
    // Opens the dialog with its key; `work` runs while it is shown.
    void openDialog(const std::function<void(TParagraf*)>& work) {
        // The key goes to the active window, as when a person presses it.
        form->windowHandle()->requestActivate();
        // Activation is asynchronous, so this waits until the window really has the focus before
        // the key is sent.
        QTRY_COMPARE(QGuiApplication::focusWindow(), form->windowHandle());
        bool shown = false;
        // Queued before the key press because the dialog is modal: `keyClick` comes back only once
        // it has closed, and the timer fires inside the dialog's own event loop. `work` has
        // therefore finished when `openDialog` returns, and callers can let it fill their local
        // variables by reference.
        QTimer::singleShot(0, form.get(), [&] {
            auto* dialog = qobject_cast<TParagraf*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            work(dialog);
            if (dialog->isVisible())
                dialog->reject(); // a failed step must not leave it open
        });
        QTest::keyClick(editor(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(shown, "the paragraph dialog did not open");
    }
};

// Ctrl+A selects the old number so that the typed digits replace it instead of being added to it.
void retype(QSpinBox* box, int value) {
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, QString::number(value));
}

// The lookahead rejects a longer number: "\li36" does not match in "\li360". The word is escaped
// because its backslash would otherwise be read as regular expression syntax.
bool hasWord(const QByteArray& rtf, const QString& word) {
    return QRegularExpression(QRegularExpression::escape(word) + QStringLiteral("(?![0-9])"))
        .match(QString::fromLatin1(rtf))
        .hasMatch();
}

// The dialog's figures, lengths in points; an alignment of -1 means that no item is chosen. The
// rows below and `shownIn` fill it by position, so the order of the members must not change
// without them.
struct Shown {
    int left = 0, right = 0, first = 0, alignment = 0, before = 0, after = 0, spacing = 0;
    bool operator==(const Shown&) const = default;
};

Shown shownIn(TParagraf* d) {
    return {d->LeftIndent->value(), d->RightIndent->value(), d->FirstIndent->value(),
            d->alignmentIndex(),    d->SpaceBefore->value(), d->SpaceAfter->value(),
            d->LineSpacing->value()};
}

QString show(const Shown& s) {
    return QStringLiteral("left %1 right %2 first %3 alignment %4 before %5 after %6 spacing %7")
        .arg(s.left)
        .arg(s.right)
        .arg(s.first)
        .arg(s.alignment)
        .arg(s.before)
        .arg(s.after)
        .arg(s.spacing);
}

} // namespace

// Lets the test table carry `Shown` as a column. The macro specialises a Qt template and so has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Shown)

class TestParagraf : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // RTF counts in twips, 20 to the point. "first" is where the first line starts, \li plus \fi,
    // and "left" is how much further right the other lines start, which is \fi with its sign
    // turned. An empty `words` entry in `rtfWords` or `gone` is not used; an empty list simply
    // checks nothing.
    void confirmedUnchanged_data() {
        QTest::addColumn<QString>("words");
        QTest::addColumn<Shown>("shown");
        QTest::addColumn<QStringList>("rtfWords"); // in the page after "Tamam"
        QTest::addColumn<QStringList>("gone");     // no longer in it
        // \li720 without \fi starts every line at 720 / 20 = 36 points, so the first line shows 36
        // and the others add 0.
        QTest::newRow("first line at 36") << "\\li720" << Shown{0, 0, 36, 0, 0, 0, 0}
                                          << QStringList{"\\li720"} << QStringList{"\\fi"};
        // The first line starts at 360 - 360 = 0 and the others 360 / 20 = 18 points further
        // right; the right indent is 180 / 20 = 9.
        QTest::newRow("hanging 18")
            << "\\fi-360\\li360\\ri180" << Shown{18, 9, 0, 0, 0, 0, 0}
            << QStringList{"\\fi-360", "\\li360", "\\ri180"} << QStringList{};
        QTest::newRow("centred") << "\\qc" << Shown{0, 0, 0, 2, 0, 0, 0} << QStringList{"\\qc"}
                                 << QStringList{};
        QTest::newRow("justified keeps justify")
            << "\\qj" << Shown{0, 0, 0, -1, 0, 0, 0} << QStringList{"\\qj"} << QStringList{};
        // The boxes hold whole points, and fractions are cut off: 30 twips are 1.5 points, shown
        // as 1 and written as 20; 50 are 2.5, shown as 2 and written as 40. Confirming without a
        // change can thus still alter the page.
        QTest::newRow("space of 1.5 points is written as 1")
            << "\\sb30\\sa50" << Shown{0, 0, 0, 0, 1, 2, 0} << QStringList{"\\sb20", "\\sa40"}
            << QStringList{};
        QTest::newRow("at least 24") << "\\sl480\\slmult0" << Shown{0, 0, 0, 0, 0, 0, 24}
                                     << QStringList{"\\sl480"} << QStringList{"\\slmult1"};
        // With \slmult1 the 480 is a multiple of single spacing, not a distance, so the box shows
        // 0. Confirming writes that 0, which removes the line spacing.
        QTest::newRow("double spacing becomes single")
            << "\\sl480\\slmult1" << Shown{0, 0, 0, 0, 0, 0, 0} << QStringList{}
            << QStringList{"\\sl"};
    }
    // What the dialog shows, and what "Tamam" without changes writes.
    void confirmedUnchanged() {
        QFETCH(QString, words);
        QFETCH(Shown, shown);
        QFETCH(QStringList, rtfWords);
        QFETCH(QStringList, gone);
        Scene s(words);
        Shown got;
        s.openDialog([&](TParagraf* d) {
            got = shownIn(d);
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        QVERIFY2(got == shown, qPrintable(show(got)));
        const QByteArray rtf = s.rtf();
        for (const QString& word : rtfWords)
            QVERIFY2(hasWord(rtf, word), qPrintable(word + " in " + rtf));
        // A plain search, unlike `hasWord`, so that "\fi" or "\sl" finds the word with whatever
        // number follows; "\sl" covers \slmult as well.
        for (const QString& word : gone)
            QVERIFY2(!rtf.contains(word.toLatin1()), qPrintable(word + " in " + rtf));
        QCOMPARE(s.form->focusWidget(), s.editor());
    }

    // Each value is a change of its own, written in the order left indent,
    // right indent, first-line indent, alignment, space before and after,
    // the spacing rule and the distance; one undo takes all of them back.
    void writeOrder() {
        // Starts with a first-line indent of 36 so that typing 0 later is a real change; each of
        // the eight values has to differ from its start to appear in `order`.
        Scene s("\\li720");
        const QByteArray before = s.rtf();
        QStringList order;
        richedit::ParagraphAttributes paragraph(s.editor());
        auto values = [&] {
            return QList<int>{paragraph.leftIndent(),      paragraph.rightIndent(),
                              paragraph.firstIndent(),     paragraph.alignment(),
                              paragraph.spaceBefore(),     paragraph.spaceAfter(),
                              paragraph.lineSpacingRule(), paragraph.lineSpacing()};
        };
        const QStringList names{"left",   "right", "first", "alignment",
                                "before", "after", "rule",  "spacing"};
        QList<int> last = values();
        // Runs during each document change and compares with the values after the previous one.
        // Two values written together would give one entry such as "left+right", and a change that
        // touches none of them an empty entry, so the comparison below also catches merged and
        // superfluous writes.
        connect(s.editor()->document(), &QTextDocument::contentsChange, this, [&] {
            const QList<int> now = values();
            QStringList changed;
            for (int i = 0; i < now.size(); ++i) {
                if (now[i] != last[i])
                    changed << names[i];
            }
            order << changed.join('+');
            last = now;
        });
        s.openDialog([&](TParagraf* d) {
            // Pictures of the dialog are saved only when the environment variable names a folder;
            // the wait gives the window time to be painted.
            if (const QString dir = qEnvironmentVariable("SK_SCREENSHOT_DIR"); !dir.isEmpty()) {
                QTest::qWait(200);
                d->grab().save(dir + "/paragraf.png");
                d->screen()->grabWindow(0).save(dir + "/paragraf-screen.png");
            }
            retype(d->LeftIndent, 18);
            retype(d->RightIndent, 6);
            retype(d->FirstIndent, 0);
            QTest::mouseClick(d->findChild<QRadioButton*>("AlignmentItem2"), Qt::LeftButton);
            retype(d->SpaceBefore, 4);
            retype(d->SpaceAfter, 8);
            retype(d->LineSpacing, 24);
            QTest::keyClick(d->LineSpacing, Qt::Key_Return); // the default button
        });
        // Compared before the undo further down, which changes the document too and would add to
        // `order`.
        QCOMPARE(order, (QStringList{"left", "right", "first", "alignment", "before", "after",
                                     "rule", "spacing"}));
        // The first line at the margin, the others 18 points further right.
        const QByteArray rtf = s.rtf();
        // Left 18 and first 0 give \fi-360 and \li360; the other lengths are also times 20: 6 is
        // \ri120, 4 is \sb80, 8 is \sa160 and 24 is \sl480.
        for (const char* word :
             {"\\fi-360", "\\li360", "\\ri120", "\\qc", "\\sb80", "\\sa160", "\\sl480"})
            QVERIFY2(hasWord(rtf, word), qPrintable(word + QString(" in ") + rtf));
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        // Posting ends the table's edit state first, so the undo also shows that the editor's
        // history outlives a post.
        s.form->Table1->post();
        s.editor()->undo();
        QCOMPARE(s.rtf(), before);
    }

    // A justified paragraph selects no item; picking one is written.
    void justifiedParagraph() {
        Scene s("\\qj");
        bool noneChecked = false;
        s.openDialog([&](TParagraf* d) {
            noneChecked = !d->findChild<QRadioButton*>("AlignmentItem0")->isChecked() &&
                          !d->findChild<QRadioButton*>("AlignmentItem1")->isChecked() &&
                          !d->findChild<QRadioButton*>("AlignmentItem2")->isChecked();
            // Changes something other than the alignment, so the paragraph is written while no
            // item is checked; the alignment must still be 3, justified, afterwards.
            retype(d->LeftIndent, 5);
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        QVERIFY(noneChecked);
        richedit::ParagraphAttributes paragraph(s.editor());
        QCOMPARE(paragraph.alignment(), 3);
        QCOMPARE(paragraph.leftIndent(), 5);
        s.openDialog([&](TParagraf* d) {
            QTest::mouseClick(d->findChild<QRadioButton*>("AlignmentItem1"), Qt::LeftButton);
            QTest::mouseClick(d->OkBtn, Qt::LeftButton);
        });
        // `paragraph` was made before the second dialog and reads the editor anew at each call, so
        // it sees the new alignment.
        QCOMPARE(paragraph.alignment(), 1);
    }

    // Esc closes the dialog without a change, and the page has the keys.
    void escapeChangesNothing() {
        // The page starts centred with an indent of 10 points, so both the 30 and the alignment
        // item chosen below would show in the RTF if Esc let them through.
        Scene s("\\qc\\li200");
        const QByteArray before = s.rtf();
        s.openDialog([&](TParagraf* d) {
            retype(d->LeftIndent, 30);
            QTest::mouseClick(d->findChild<QRadioButton*>("AlignmentItem0"), Qt::LeftButton);
            QTest::keyClick(d->LeftIndent, Qt::Key_Escape);
        });
        QCOMPARE(s.rtf(), before);
        QVERIFY(!s.editor()->document()->isModified());
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
        QCOMPARE(s.form->focusWidget(), s.editor());
    }

    // The form as laid out, and the spacing group on an engine without
    // paragraph spacing.
    void form() {
        TParagraf dialog;
        QCOMPARE(dialog.windowTitle(), QString("Paragraf Ayarları"));
        QCOMPARE(dialog.size(), QSize(368, 216));
        QCOMPARE(dialog.IndentBox->title(), QString(" Girintiler "));
        QCOMPARE(dialog.Alignment->title(), QString(" Hizalama "));
        QCOMPARE(dialog.SpacingBox->title(), QString(" Aralık "));
        QCOMPARE(dialog.OkBtn->text(), QString("Tamam"));
        QCOMPARE(dialog.CancelBtn->text(), QString("İptal"));
        QVERIFY(dialog.OkBtn->isDefault());
        QCOMPARE(dialog.LineSpacing->singleStep(), 5);
        QCOMPARE(dialog.SpaceBefore->minimum(), 0);
        QCOMPARE(dialog.SpaceBefore->maximum(), 2147483647);
        // A dialog that has not been given a paragraph starts on item 0, not on the -1 of a
        // justified one.
        QCOMPARE(dialog.alignmentIndex(), 0);
        QVERIFY(dialog.SpacingBox->isEnabled());
        // The second argument says whether the engine has paragraph spacing. Disabling the group
        // box disables the boxes inside it, while the indents stay usable.
        TParagraf basic(nullptr, false);
        QVERIFY(!basic.SpacingBox->isEnabled());
        QVERIFY(!basic.LineSpacing->isEnabled());
        QVERIFY(basic.LeftIndent->isEnabled());
    }
};

SK_TEST_MAIN(TestParagraf)
#include "test_paragraf.moc"
