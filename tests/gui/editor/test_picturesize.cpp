// Resizing a picture in a page through the real main window: with the
// mouse on the corner handles of the selected picture, and with the width
// and height boxes of "Resim Özellikleri". The new size is one undo step,
// puts the page into editing, and is stored as the picture's goal size in
// the page's RTF, from which it reads back the same. Older pages whose
// pictures are scaled read and save as they did.

#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "editor/objectproperties.h"
#include "guifixture.h"
#include "platform/messagedlg.h"
#include "richedit/picturefile.h"
#include "rtf/rtf.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <functional>

using testsupport::Page;
using Corner = richedit::RichEdit::Corner;

namespace {

// A 40 x 30 picture after "resim ", and one shown at half its goal size
// (an older page's scaled picture).
QByteArray picturePage() {
    return "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 resim "
           "{\\pict\\pngblip\\picw40\\pich30\\picwgoal600\\pichgoal450 " +
           testsupport::pngBytes(QSize(40, 30), Qt::darkCyan).toHex() + "} sonu\\par}";
}
QByteArray scaledPage() {
    return "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 "
           "{\\pict\\pngblip\\picw40\\pich30\\picwgoal600\\pichgoal450\\picscalex50\\picscaley200"
           " " +
           testsupport::pngBytes(QSize(40, 30), Qt::darkCyan).toHex() + "} eski\\par}";
}

constexpr int picturePosition = 6; // after "resim "

QList<Page> fixturePages() {
    return {{"Giriş", "Resimli", picturePage()},
            {"Giriş", "Ölçekli", scaledPage()},
            {"Giriş", "Düz", testsupport::rtfPage("resimsiz sayfa")}};
}

// The picture at the position in the document, invalid when there is none.
QTextImageFormat pictureAt(const QTextDocument* document, int position) {
    return richedit::pictureFormatAt(document, position);
}

QSize shownSize(const QTextImageFormat& format) {
    return QSize(qRound(format.width()), qRound(format.height()));
}

struct Scene : testsupport::BookScene {
    Scene() : BookScene(fixturePages(), Show::Active) { open("Resimli"); }
    void open(const QString& subtopic) const {
        clickNode(testsupport::subtopicNode(*form, subtopic));
    }
    QTextDocument* document() const { return form->Yazi->document(); }
    QSize size() const { return shownSize(pictureAt(document(), picturePosition)); }
    // Selects the picture with the keyboard, as a person would.
    void selectPicture() const {
        QTextCursor caret = form->Yazi->textCursor();
        caret.setPosition(picturePosition);
        form->Yazi->setTextCursor(caret);
        form->Yazi->setFocus();
        QTest::keyClick(form->Yazi, Qt::Key_Right, Qt::ShiftModifier);
    }
    // Runs "Resim Özellikleri" on the selected picture; `work` drives the dialog.
    void properties(const std::function<void(TObjectPropertiesDialog*)>& work) {
        QAction* item = action(QStringLiteral("ResimOzellikleri1"));
        testsupport::idle();
        QVERIFY(item && item->isEnabled());
        bool shown = false;
        QTimer::singleShot(0, form.get(), [&] {
            auto* dialog =
                qobject_cast<TObjectPropertiesDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            work(dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        item->trigger();
        QVERIFY2(shown, "the properties dialog did not open");
    }
    // Stores the page with "Kaydet" and reads the stored RTF back.
    QByteArray save() const {
        testsupport::idle();
        testsupport::clickButton(*form, QStringLiteral("BtnKaydet"));
        return storedPage(QStringLiteral("Resimli"));
    }
    void undo() const {
        testsupport::idle();
        QAction* geri = action(QStringLiteral("Geri1"));
        QVERIFY(geri->isEnabled());
        geri->trigger();
    }
};

// Types a value into a spin box, replacing what it held.
void typeInto(QSpinBox* box, int value) {
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, QString::number(value));
}

} // namespace

class TestPictureSize : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    // The handles are there only for one selected picture in a page that
    // can be changed.
    void handlesFollowTheSelection() {
        Scene s;
        auto* page = s.form->Yazi;
        QVERIFY(page->pictureHandle(Corner::BottomRight).isEmpty());
        s.selectPicture();
        const QRect picture = page->selectedPictureRect();
        QCOMPARE(picture.size(), QSize(40, 30));
        QVERIFY(page->viewport()->rect().contains(picture));
        QCOMPARE(page->pictureHandle(Corner::BottomRight).center(), picture.bottomRight());
        QCOMPARE(page->pictureHandle(Corner::TopLeft).center(), picture.topLeft());
        // The picture and one more character: no handles.
        QTest::keyClick(page, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(page->pictureHandle(Corner::BottomRight).isEmpty());
        s.selectPicture();
        s.form->SetReadOnly(true);
        QVERIFY(page->pictureHandle(Corner::BottomRight).isEmpty());
    }

    // A drag on a corner handle with real mouse events: the opposite side
    // stays, the dragged one follows the mouse; Shift keeps the proportions.
    void dragOnACornerHandle_data() {
        QTest::addColumn<int>("corner");
        QTest::addColumn<QPoint>("move");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("bottom right larger")
            << int(Corner::BottomRight) << QPoint(20, 10) << false << QSize(60, 40);
        QTest::newRow("bottom right smaller")
            << int(Corner::BottomRight) << QPoint(-25, -20) << false << QSize(15, 10);
        QTest::newRow("top left") << int(Corner::TopLeft) << QPoint(-10, 5) << false
                                  << QSize(50, 25);
        QTest::newRow("top right")
            << int(Corner::TopRight) << QPoint(8, -6) << false << QSize(48, 36);
        QTest::newRow("bottom left")
            << int(Corner::BottomLeft) << QPoint(12, 12) << false << QSize(28, 42);
        QTest::newRow("shift keeps proportions")
            << int(Corner::BottomRight) << QPoint(40, 3) << true << QSize(80, 60);
        QTest::newRow("past the opposite side stops at one pixel")
            << int(Corner::BottomRight) << QPoint(-100, -100) << false << QSize(1, 1);
    }
    void dragOnACornerHandle() {
        QFETCH(int, corner);
        QFETCH(QPoint, move);
        QFETCH(bool, shift);
        QFETCH(QSize, expected);
        Scene s;
        auto* page = s.form->Yazi;
        s.selectPicture();
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
        const QPoint from = page->pictureHandle(Corner(corner)).center();
        QVERIFY(!from.isNull());
        const Qt::KeyboardModifiers keys = shift ? Qt::ShiftModifier : Qt::NoModifier;
        QWidget* viewport = page->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, keys, from);
        QTest::mouseMove(viewport, from + move / 2);
        QTest::mouseMove(viewport, from + move);
        // Nothing changes before the mouse is let go.
        QCOMPARE(s.size(), QSize(40, 30));
        QTest::mouseRelease(viewport, Qt::LeftButton, keys, from + move);
        QCOMPARE(s.size(), expected);
        // The picture stays selected, the page is being edited and modified.
        QCOMPARE(page->selectedPicture(), picturePosition);
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        QVERIFY(page->document()->isModified());
        // One step: "Geri" once gives the old size back.
        s.undo();
        QCOMPARE(s.size(), QSize(40, 30));
        testsupport::idle();
        s.form->findChild<QAction*>(QStringLiteral("Ileri1"))->trigger();
        QCOMPARE(s.size(), expected);
        // Stored as the goal size, and read back the same from the book.
        const QByteArray stored = s.save();
        QVERIFY2(stored.contains(QStringLiteral("\\picwgoal%1\\pichgoal%2")
                                     .arg(expected.width() * 15)
                                     .arg(expected.height() * 15)
                                     .toLatin1()),
                 stored.constData());
        QVERIFY(!stored.contains("\\picscale"));
        s.open(QStringLiteral("Düz"));
        s.open(QStringLiteral("Resimli"));
        QCOMPARE(s.size(), expected);
    }

    // A press beside the handles is an ordinary click: it moves the caret
    // and resizes nothing.
    void pressBesideTheHandlesResizesNothing() {
        Scene s;
        auto* page = s.form->Yazi;
        s.selectPicture();
        const QRect picture = page->selectedPictureRect();
        const QPoint beside = picture.bottomRight() + QPoint(30, 0);
        QTest::mousePress(page->viewport(), Qt::LeftButton, {}, beside);
        QTest::mouseMove(page->viewport(), beside + QPoint(20, 20));
        QTest::mouseRelease(page->viewport(), Qt::LeftButton, {}, beside + QPoint(20, 20));
        QCOMPARE(s.size(), QSize(40, 30));
        QCOMPARE(page->selectedPicture(), -1);
        QVERIFY(!page->document()->isModified());
    }

    // The width and height boxes of "Resim Özellikleri": with "Oranı koru"
    // the other side follows in the picture's proportions.
    void sizeInThePropertiesDialog_data() {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("value");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("width, proportions kept") << true << "SbGenislik" << 80 << QSize(80, 60);
        QTest::newRow("height, proportions kept") << true << "SbYukseklik" << 15 << QSize(20, 15);
        QTest::newRow("width alone") << false << "SbGenislik" << 100 << QSize(100, 30);
        QTest::newRow("height alone") << false << "SbYukseklik" << 7 << QSize(40, 7);
    }
    void sizeInThePropertiesDialog() {
        QFETCH(bool, keep);
        QFETCH(QString, box);
        QFETCH(int, value);
        QFETCH(QSize, expected);
        Scene s;
        s.selectPicture();
        s.properties([&](TObjectPropertiesDialog* d) {
            QCOMPARE(d->SbGenislik->value(), 40);
            QCOMPARE(d->SbYukseklik->value(), 30);
            QVERIFY(d->ChkOraniKoru->isChecked());
            if (!keep)
                QTest::mouseClick(d->ChkOraniKoru, Qt::LeftButton, {},
                                  QPoint(7, d->ChkOraniKoru->height() / 2));
            QCOMPARE(d->ChkOraniKoru->isChecked(), keep);
            typeInto(d->findChild<QSpinBox*>(box), value);
            QCOMPARE(QSize(d->SbGenislik->value(), d->SbYukseklik->value()), expected);
            QTest::mouseClick(d->BtnTamam, Qt::LeftButton);
        });
        QVERIFY(platform::shownMessages().isEmpty());
        QCOMPARE(s.size(), expected);
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        s.undo();
        QCOMPARE(s.size(), QSize(40, 30));
        testsupport::idle();
        s.form->findChild<QAction*>(QStringLiteral("Ileri1"))->trigger();
        const QByteArray stored = s.save();
        QVERIFY2(stored.contains(QStringLiteral("\\picwgoal%1\\pichgoal%2")
                                     .arg(expected.width() * 15)
                                     .arg(expected.height() * 15)
                                     .toLatin1()),
                 stored.constData());
        QTextDocument back;
        rtf::read(stored, &back);
        QCOMPARE(shownSize(pictureAt(&back, picturePosition)), expected);
    }

    // Cancelling the dialog, or confirming it with the size unchanged,
    // leaves the page as it was.
    void unchangedSizeChangesNothing() {
        for (bool confirm : {false, true}) {
            Scene s;
            s.selectPicture();
            s.properties([&](TObjectPropertiesDialog* d) {
                typeInto(d->SbGenislik, 55);
                typeInto(d->SbGenislik, 40);
                QTest::mouseClick(confirm ? d->BtnTamam : d->BtnIptal, Qt::LeftButton);
            });
            QCOMPARE(s.size(), QSize(40, 30));
            QVERIFY(!s.document()->isModified());
            QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
        }
    }

    // An older page's scaled picture shows at its scaled size and, when the
    // page is saved without touching it, keeps its goal size and scale.
    void scaledPicturesReadAndSaveAsBefore() {
        Scene s;
        s.open(QStringLiteral("Ölçekli"));
        QCOMPARE(shownSize(pictureAt(s.document(), 0)), QSize(20, 60));
        testsupport::typeInPage(*s.form, QStringLiteral("!"));
        testsupport::idle();
        testsupport::clickButton(*s.form, QStringLiteral("BtnKaydet"));
        const QByteArray stored = s.storedPage(QStringLiteral("Ölçekli"));
        QVERIFY2(stored.contains("\\picwgoal600\\pichgoal450\\picscalex50\\picscaley200"),
                 stored.constData());
    }
};

SK_TEST_MAIN(TestPictureSize)
#include "test_picturesize.moc"
