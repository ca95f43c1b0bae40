// "Obje ..." and "Resim Özellikleri" through the real main window and
// dialogs: new objects of each kind opened in the desktop's program and
// brought back when it saves, objects from files kept in the page or linked,
// shown as icons, the properties dialog's view and link paths, and pages
// with objects stored in the book and loaded again unchanged.

#include "app/kitap.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "editor/objectdialog.h"
#include "editor/objectproperties.h"
#include "guifixture.h"
#include "platform/desktopopen.h"
#include "platform/filedialog.h"
#include "platform/messagedlg.h"
#include "richedit/embeddedobject.h"
#include "rtf/rtf.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

using richedit::EmbeddedObject;
using testsupport::Page;
using testsupport::writeFile;

namespace {

// The 12 × 8 size is relied on elsewhere: fixturePages() writes it as \picw12\pich8, and
// pictureProperties() expects the dialog to show "12 × 8 piksel". Change all three together.
QByteArray pngBytes() {
    return testsupport::pngBytes(QSize(12, 8), Qt::darkCyan);
}

// Three pages under one topic. Scene opens "Başlarken"; its text "ilk sayfa" fixes the caret
// positions used in the tests. "Kurulum" is the page tests go to when they want the page they
// leave to be stored. "Resimli" carries a plain picture that is not an object, with its PNG bytes
// in hex as RTF pictures are normally written.
QList<Page> fixturePages() {
    const QByteArray picture = "{\\rtf1\\ansi\\ansicpg1254{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 resim "
                               "{\\pict\\pngblip\\picw12\\pich8 " +
                               pngBytes().toHex() + "} sonu\\par}";
    return {{"Giriş", "Başlarken", testsupport::rtfPage("ilk sayfa")},
            {"Giriş", "Kurulum", testsupport::rtfPage("ikinci sayfa")},
            {"Giriş", "Resimli", picture}};
}

// Positions and formats of the pictures in the document.
QList<std::pair<int, QTextImageFormat>> pictures(QTextDocument* document) {
    // Qt keeps an inline picture as one character whose format holds the picture, so walking the
    // fragments finds them in document order. Neighbouring characters with equal formats share a
    // fragment, so pictures placed side by side are listed separately only while their formats
    // differ.
    QList<std::pair<int, QTextImageFormat>> found;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                found.append(
                    {it.fragment().position(), it.fragment().charFormat().toImageFormat()});
    return found;
}

// Clicks a button; a radio button or check box on its indicator, as only its
// indicator and text take clicks.
void click(QAbstractButton* button) {
    // A failed QVERIFY returns from this helper only; the calling test is marked as failed but
    // runs on. The same holds for the checks in the other helpers and in the lambdas that drive
    // the dialogs.
    QVERIFY(button);
    QVERIFY(button->isEnabled());
    if (qobject_cast<QRadioButton*>(button) || qobject_cast<QCheckBox*>(button))
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(7, button->height() / 2));
    else
        QTest::mouseClick(button, Qt::LeftButton);
}

// Saves a grab of the dialog when SK_SHOT_DIR names a folder.
void shoot(QWidget* widget, const char* name) {
    // The result of the save is ignored, so a folder that cannot be written to never fails a test.
    const QString folder = qEnvironmentVariable("SK_SHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(QLatin1String(name)));
}

// The main window on a fresh fixture book, with "Başlarken" open. Each test makes its own Scene.
// `opened` collects, in order, the paths the program hands to the desktop, so a test can both
// check that something was opened and write to that file as the outside program would.
struct Scene : testsupport::BookScene {
    QStringList opened;
    Scene() : BookScene(Later{}) {
        makeBook(fixturePages());
        // Set before the window opens, so that no real program is started from it. Returning true
        // tells the caller that the opening succeeded.
        platform::setDesktopOpener([this](const QString& path) {
            opened << path;
            return true;
        });
        openWindow(Show::Exposed);
        clickNode("Başlarken");
    }
    // The opener captures this Scene, so it must be taken away before `opened` is destroyed;
    // otherwise a later call would write into a dead object.
    ~Scene() { platform::setDesktopOpener({}); }
    // A click on the page's node, under whichever topic.
    void clickNode(const QString& subtopic) const {
        BookScene::clickNode(testsupport::subtopicNode(*form, subtopic));
    }
    QTextDocument* document() const { return form->Yazi->document(); }
    // Leaves out plain pictures, so an index here is not an index into pictures(). On "Resimli"
    // with two objects added after its picture, pictures() has 3 entries and objects() has 2, with
    // objects()[0] being pictures()[1].
    QList<std::pair<int, QTextImageFormat>> objects() const {
        QList<std::pair<int, QTextImageFormat>> found;
        for (const auto& p : pictures(document()))
            if (richedit::isObject(p.second))
                found << p;
        return found;
    }
    // Decodes the object from the format anew on each call, so a test that waits for a change can
    // poll it. An index past the end gives nullopt, which tests check before using the value where
    // the object might be missing.
    std::optional<EmbeddedObject> object(int index = 0) const {
        const auto all = objects();
        if (index >= all.size())
            return std::nullopt;
        return richedit::objectOf(all[index].second);
    }
    // Runs "Obje ..." from its menu; `work` drives the dialog while it is
    // shown.
    void insertObject(const std::function<void(TInsertObjectDialog*)>& work) {
        bool shown = false;
        // Queued before the action is triggered, because trigger() does not return while the modal
        // dialog runs. The timer fires inside the dialog's own event loop, where the dialog is the
        // active modal widget. The captured locals stay alive since trigger() is still on the
        // stack.
        QTimer::singleShot(0, form.get(), [&] {
            auto* dialog = qobject_cast<TInsertObjectDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shown = true;
            work(dialog);
            // A failed check in `work` returns early and leaves the dialog open, as does an OK
            // that was refused. Closing it here lets trigger() return, so the test ends instead of
            // hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        QAction* item = form->findChild<QAction*>(QStringLiteral("Obje1"));
        QVERIFY(item && item->isEnabled());
        item->trigger();
        QVERIFY2(shown, "the Insert Object dialog did not open");
    }
    // Selects the picture at the position with the keyboard and runs
    // "Resim Özellikleri"; `work` drives the dialog.
    void properties(int position, const std::function<void(TObjectPropertiesDialog*)>& work) {
        // The caret goes just before the picture, and Shift+Right then selects exactly the one
        // character that stands for it: for position 4, the selection runs from 4 to 5. Focus is
        // set first so that the key reaches the editor.
        QTextCursor caret = form->Yazi->textCursor();
        caret.setPosition(position);
        form->Yazi->setTextCursor(caret);
        form->Yazi->setFocus();
        QTest::keyClick(form->Yazi, Qt::Key_Right, Qt::ShiftModifier);
        QAction* item = form->findChild<QAction*>(QStringLiteral("ResimOzellikleri1"));
        QVERIFY(item && item->isEnabled());
        bool shown = false;
        // Same scheme as in insertObject(): queued ahead of trigger() so that it runs within the
        // modal dialog.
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
};

// Goes through the dialog as a user would, from a freshly opened state: the path is typed into the
// box and a click toggles a check box, so text or ticks already there would give another result.
// OK does not always close the dialog; with a missing file it stays open.
void chooseFile(TInsertObjectDialog* d, const QString& path, bool link, bool icon) {
    click(d->RbDosya);
    QVERIFY(d->EdtDosya->isVisible());
    QVERIFY(!d->ListTur->isVisible());
    d->EdtDosya->setFocus();
    QTest::keyClicks(d->EdtDosya, path);
    if (link)
        click(d->ChkBagla);
    if (icon)
        click(d->ChkSimge);
    click(d->BtnTamam);
}

void showTab(TObjectPropertiesDialog* d, const QString& title) {
    QTabBar* bar = d->Sayfalar->tabBar();
    // Tabs are found by title, and a hidden tab still has its title in the bar. Hence the check
    // that it is visible and enabled before the click.
    for (int i = 0; i < bar->count(); ++i)
        if (bar->tabText(i) == title) {
            QVERIFY(bar->isTabVisible(i) && bar->isTabEnabled(i));
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
            QCOMPARE(d->Sayfalar->currentIndex(), i);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("no tab ") + title));
}

} // namespace

// Test slots share no window or book. What they do share is the process-wide state of the platform
// layer: recorded messages, prepared answers and the file dialog setting. Slots ending in _data
// supply the rows for the test of the same name.
class TestObjects : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // File dialogs then take the name given to setNextFileName() instead of waiting for a user.
    void initTestCase() { platform::setFileDialogsUnattended(true); }

    // Qt Test runs this before each test and each data row, so the message counts checked below
    // cover the current run alone.
    void init() { testsupport::clearDialogs(); }

    void cancelChangesNothing() {
        Scene s;
        const QString before = s.form->Yazi->toHtml();
        s.insertObject([](TInsertObjectDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Obje Ekle"));
            QVERIFY(d->RbYeni->isChecked());
            QCOMPARE(d->ListTur->count(), 3);
            click(d->BtnIptal);
        });
        // The page's HTML is compared as a whole, and the table must still be in Browse: an
        // insertion would have put it into Edit, as newObjectOfEachKind() shows.
        QCOMPARE(s.form->Yazi->toHtml(), before);
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
        QVERIFY(s.opened.isEmpty());
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // A new object of the chosen kind, from its template, at the caret, and
    // opened in the desktop's program at once.
    void newObjectOfEachKind_data() {
        // `row` is used twice: as the row in the dialog's list and as the index into
        // objectTemplates(). The two must keep the same order.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("icon");
        QTest::newRow("text") << 0 << "Belge.txt" << false;
        QTest::newRow("table") << 1 << "Tablo.csv" << false;
        QTest::newRow("drawing") << 2 << "Çizim.svg" << false;
        QTest::newRow("text as icon") << 0 << "Belge.txt" << true;
    }
    void newObjectOfEachKind() {
        QFETCH(int, row);
        QFETCH(QString, fileName);
        QFETCH(bool, icon);
        Scene s;
        QTextCursor caret = s.form->Yazi->textCursor();
        // Position 4 in "ilk sayfa" is right after "ilk ". The object takes one character there,
        // so it is found at 4 and the caret ends at 5, behind it.
        caret.setPosition(4);
        s.form->Yazi->setTextCursor(caret);
        s.insertObject([&](TInsertObjectDialog* d) {
            QListWidgetItem* item = d->ListTur->item(row);
            // An item view takes its mouse events on the viewport, and visualItemRect() is in
            // viewport coordinates, so the click must go there and not to the list itself.
            QTest::mouseClick(d->ListTur->viewport(), Qt::LeftButton, {},
                              d->ListTur->visualItemRect(item).center());
            QCOMPARE(d->ListTur->currentRow(), row);
            QVERIFY(d->LblSonuc->text().contains(item->text()));
            if (icon)
                click(d->ChkSimge);
            if (row == 0 && !icon)
                shoot(d, "objeekle-yeni.png");
            click(d->BtnTamam);
        });
        QVERIFY(platform::shownMessages().isEmpty());
        const auto objects = s.objects();
        QCOMPARE(objects.size(), 1);
        QCOMPARE(objects[0].first, 4);
        QCOMPARE(s.form->Yazi->textCursor().position(), 5);
        const auto object = s.object();
        QVERIFY(object);
        QCOMPARE(object->fileName(), fileName);
        QVERIFY(!object->linked);
        QCOMPARE(object->asIcon, icon);
        const auto kinds = richedit::objectTemplates();
        QCOMPARE(object->bytes, richedit::templateBytes(kinds[row]));
        // The insertion only starts an edit of the record; the book gets the object when the page
        // is stored.
        QCOMPARE(s.form->Table1->state(), data::TableState::Edit);
        // Opened at once, from a copy named like the object.
        QCOMPARE(s.opened.size(), 1);
        QCOMPARE(QFileInfo(s.opened[0]).fileName(), fileName);
        QCOMPARE(testsupport::fileBytes(s.opened[0]), object->bytes);
        QVERIFY(!s.opened[0].startsWith(s.ws.path(QString())));
    }

    // The program saves: the page takes the new content and shows it; the
    // object goes into the book when the page is stored.
    void savedChangesComeBackIntoThePage() {
        Scene s;
        s.insertObject([](TInsertObjectDialog* d) { click(d->BtnTamam); });
        QCOMPARE(s.opened.size(), 1);
        // The picture drawn for the object is kept apart from its bytes, so it is compared
        // separately to show that the page was redrawn too.
        const QByteArray picture = s.objects()[0].second.property(rtf::PictureData).toByteArray();
        writeFile(s.opened[0], "Merhaba\r\nDünya\r\n");
        // The change arrives through the event loop some time after the write, so the check is
        // repeated while events run. A plain QCOMPARE would still see the old content.
        QTRY_COMPARE(s.object()->bytes, QByteArray("Merhaba\r\nDünya\r\n"));
        QVERIFY(s.objects()[0].second.property(rtf::PictureData).toByteArray() != picture);
        // A program that saves by writing a new file and renaming it.
        const QString other = s.opened[0] + QStringLiteral(".yeni");
        writeFile(other, "üçüncü kez");
        // QFile::rename() does not overwrite, so the old file has to go first. For a moment the
        // path does not exist at all, and following the file must survive both its absence and its
        // replacement by a different one.
        QFile::remove(s.opened[0]);
        QVERIFY(QFile::rename(other, s.opened[0]));
        QTRY_COMPARE(s.object()->bytes, QByteArray("üçüncü kez"));
        QCOMPARE(s.objects().size(), 1);
        // Stored with the page, as typed text would be.
        s.clickNode("Kurulum");
        QTextDocument stored;
        rtf::read(s.storedPage("Başlarken"), &stored);
        // value(0) gives an empty entry when the stored page has no picture, so the test fails at
        // the check below instead of indexing past the end.
        const auto back = richedit::objectOf(pictures(&stored).value(0).second);
        QVERIFY(back);
        QCOMPARE(back->bytes, QByteArray("üçüncü kez"));
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // The program closes without saving: the file never changes, nor the page.
    void closingWithoutSavingLosesNothing() {
        Scene s;
        s.insertObject([](TInsertObjectDialog* d) {
            QTest::mouseClick(d->ListTur->viewport(), Qt::LeftButton, {},
                              d->ListTur->visualItemRect(d->ListTur->item(1)).center());
            click(d->BtnTamam);
        });
        const QTextImageFormat before = s.objects()[0].second;
        // The file is touched (opened and closed) but its bytes stay. The
        // program reads a changed file once it has been still for a moment:
        // that reading is waited for, then nothing may have changed.
        auto* editing = s.form->findChild<QObject*>(QStringLiteral("ObjectEditing"));
        QVERIFY(editing);
        // The timer is looked up by type among the direct children, so "ObjectEditing" must keep
        // the timer that delays reading as the one found there.
        auto* settle = editing->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(settle);
        // The spy has to exist before the write or the timeout could be missed. Without waiting
        // for it, the comparison would pass simply because nothing had been read yet.
        QSignalSpy checked(settle, &QTimer::timeout);
        // The argument is evaluated first, so the old content is fully read before the file is
        // opened for writing.
        writeFile(s.opened[0], testsupport::fileBytes(s.opened[0]));
        QVERIFY(checked.wait(10000));
        QCOMPARE(s.objects()[0].second, before);
        QVERIFY(platform::shownMessages().isEmpty());
    }

    void fromFileEmbeddedLinkedAndAsIcon_data() {
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("icon");
        QTest::newRow("embedded") << false << false;
        QTest::newRow("embedded as icon") << false << true;
        QTest::newRow("linked") << true << false;
        QTest::newRow("linked as icon") << true << true;
    }
    void fromFileEmbeddedLinkedAndAsIcon() {
        QFETCH(bool, link);
        QFETCH(bool, icon);
        Scene s;
        writeFile(s.path("liste.csv"), "ad;yaş\nAyşe;30\n");
        s.insertObject(
            [&](TInsertObjectDialog* d) { chooseFile(d, s.path("liste.csv"), link, icon); });
        QVERIFY(platform::shownMessages().isEmpty());
        const auto object = s.object();
        QVERIFY(object);
        QCOMPARE(object->linked, link);
        QCOMPARE(object->asIcon, icon);
        QCOMPARE(object->fileName(), QStringLiteral("liste.csv"));
        QCOMPARE(object->sourcePath, QDir::toNativeSeparators(s.path("liste.csv")));
        // A linked object carries no content of its own, only the path to it; an embedded one
        // holds the bytes and still remembers the path it came from.
        QCOMPARE(object->bytes, link ? QByteArray() : QByteArray("ad;yaş\nAyşe;30\n"));
        QCOMPARE(s.objects()[0].second.stringProperty(rtf::ObjectType),
                 link ? QStringLiteral("objlink") : QStringLiteral("objemb"));
        // Made from a file: not opened.
        QVERIFY(s.opened.isEmpty());
        // The icon is the icon picture; the content the grid.
        EmbeddedObject shown = *object;
        // A linked object has no bytes, so the content is filled in here to let objectPicture()
        // draw the same thing in all four rows.
        shown.bytes = "ad;yaş\nAyşe;30\n";
        QImage expected = richedit::objectPicture(shown);
        QImage inPage;
        QVERIFY(
            inPage.loadFromData(s.objects()[0].second.property(rtf::PictureData).toByteArray()));
        // QImage comparison depends on the pixel format, and an image loaded from stored data may
        // have another format than a freshly drawn one. Both are brought to one format first.
        QCOMPARE(inPage.convertToFormat(QImage::Format_ARGB32),
                 expected.convertToFormat(QImage::Format_ARGB32));
    }

    void browseFillsTheFileBox() {
        Scene s;
        writeFile(s.path("not.txt"), "not");
        platform::setNextFileName(s.path("not.txt"));
        s.insertObject([&](TInsertObjectDialog* d) {
            click(d->RbDosya);
            click(d->BtnGozat);
            QCOMPARE(d->EdtDosya->text(), QDir::toNativeSeparators(s.path("not.txt")));
            shoot(d, "objeekle-dosya.png");
            click(d->BtnTamam);
        });
        QCOMPARE(platform::lastFileDialogFilters(), QStringList{"Tüm Dosyalar (*.*)"});
        QCOMPARE(s.object()->bytes, QByteArray("not"));
    }

    // A missing file keeps the dialog open with a warning.
    void missingFileIsRefusedInTheDialog() {
        Scene s;
        // Noted inside the lambda, before Cancel: once insertObject() returns the dialog is closed
        // in either case.
        bool stillOpen = false;
        s.insertObject([&](TInsertObjectDialog* d) {
            chooseFile(d, s.path("yok.txt"), false, false);
            stillOpen = d->isVisible();
            click(d->BtnIptal);
        });
        QVERIFY(stillOpen);
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages()[0].type == platform::MsgDlgType::Warning);
        QVERIFY(platform::shownMessages()[0].text.startsWith("Dosya bulunamadı"));
        QVERIFY(s.objects().isEmpty());
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
    }

    // Program files are never handed to the desktop.
    void programFilesAreNotOpened() {
        Scene s;
        writeFile(s.path("kur.sh"), "echo");
        s.insertObject(
            [&](TInsertObjectDialog* d) { chooseFile(d, s.path("kur.sh"), false, false); });
        // Such a file may be put into the page; the refusal comes only when "Aç" is clicked, with
        // one message and nothing handed over.
        QCOMPARE(s.objects().size(), 1);
        s.properties(s.objects()[0].first, [](TObjectPropertiesDialog* d) { click(d->BtnAc); });
        QVERIFY(s.opened.isEmpty());
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages()[0].text.contains("güvenlik"));
    }

    // Content to icon and back through the view page.
    void propertiesChangeTheView() {
        Scene s;
        writeFile(s.path("metin.txt"), "bir\niki\n");
        s.insertObject(
            [&](TInsertObjectDialog* d) { chooseFile(d, s.path("metin.txt"), false, false); });
        const int at = s.objects()[0].first;
        s.properties(at, [](TObjectPropertiesDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Metin Belgesi Özellikleri"));
            QCOMPARE(d->LblTur->text(), QStringLiteral("Metin Belgesi (metin.txt)"));
            // "bir\niki\n" is 3 + 1 + 3 + 1 = 8 bytes.
            QCOMPARE(d->LblBoyut->text(), QStringLiteral("8 bayt"));
            QVERIFY(d->LblKonum->text().startsWith("Sayfanın içinde"));
            // Index 2 is the link page, hidden for an object whose content is in the page; index 1
            // is the view page.
            QVERIFY(!d->Sayfalar->tabBar()->isTabVisible(2));
            shoot(d, "resimozellikleri-genel.png");
            showTab(d, QStringLiteral("Görünüm"));
            QVERIFY(d->RbIcerik->isChecked());
            click(d->RbSimge);
            QVERIFY(d->RbSimge->isChecked());
            click(d->BtnTamam);
        });
        QVERIFY(s.object()->asIcon);
        QCOMPARE(s.object()->bytes, QByteArray("bir\niki\n"));
        QCOMPARE(s.objects()[0].first, at);
        // Cancel leaves it as it is.
        const QTextImageFormat icon = s.objects()[0].second;
        s.properties(at, [](TObjectPropertiesDialog* d) {
            showTab(d, QStringLiteral("Görünüm"));
            click(d->RbIcerik);
            click(d->BtnIptal);
        });
        QCOMPARE(s.objects()[0].second, icon);
        // "Aç" opens it in its program.
        s.properties(at, [](TObjectPropertiesDialog* d) { click(d->BtnAc); });
        // Exactly one opening, from "Aç": inserting from a file opens nothing, and neither did the
        // two earlier visits to the dialog.
        QCOMPARE(s.opened.size(), 1);
        QCOMPARE(testsupport::fileBytes(s.opened[0]), QByteArray("bir\niki\n"));
    }

    // The link page: update now, open the source, break the link.
    void linkPage() {
        Scene s;
        writeFile(s.path("kaynak.txt"), "eski");
        s.insertObject(
            [&](TInsertObjectDialog* d) { chooseFile(d, s.path("kaynak.txt"), true, false); });
        const int at = s.objects()[0].first;
        const QTextImageFormat before = s.objects()[0].second;
        // Changed after the insertion, so the page still shows "eski" until the update button
        // reads the source again.
        writeFile(s.path("kaynak.txt"), "yeni içerik");
        s.properties(at, [&](TObjectPropertiesDialog* d) {
            showTab(d, QStringLiteral("Bağlantı"));
            QCOMPARE(d->LblKaynak->text(), QDir::toNativeSeparators(s.path("kaynak.txt")));
            shoot(d, "resimozellikleri-baglanti.png");
            click(d->BtnGuncelle);
            click(d->BtnTamam);
        });
        QVERIFY(s.object()->linked);
        QVERIFY(s.objects()[0].second.property(rtf::PictureData) !=
                before.property(rtf::PictureData));
        // Updating a link redraws the picture only. The object data is the same as before because
        // the content is not stored in it.
        QCOMPARE(s.objects()[0].second.property(rtf::ObjectData), before.property(rtf::ObjectData));

        // Open the source: the source itself goes to the desktop, and its
        // saves come into the page.
        s.properties(at, [](TObjectPropertiesDialog* d) {
            showTab(d, QStringLiteral("Bağlantı"));
            click(d->BtnKaynagiAc);
        });
        // Unlike an embedded object, which is opened from a copy, a link hands over the source's
        // own path.
        QCOMPARE(s.opened, QStringList{QFileInfo(s.path("kaynak.txt")).absoluteFilePath()});
        // Taken after the earlier update and before the new write, so that only the save from the
        // "program" can make it differ.
        const QByteArray shown = s.objects()[0].second.property(rtf::PictureData).toByteArray();
        writeFile(s.path("kaynak.txt"), "kaynakta yazıldı");
        QTRY_VERIFY(s.objects()[0].second.property(rtf::PictureData).toByteArray() != shown);
        QVERIFY(s.object()->linked);

        // Break the link: asked first; "Hayır" keeps it.
        platform::setNextAnswer(platform::mbNo);
        s.properties(at, [](TObjectPropertiesDialog* d) {
            showTab(d, QStringLiteral("Bağlantı"));
            click(d->BtnBaglantiyiKes);
            click(d->BtnTamam);
        });
        QVERIFY(s.object()->linked);
        platform::setNextAnswer(platform::mbYes);
        s.properties(at, [](TObjectPropertiesDialog* d) {
            showTab(d, QStringLiteral("Bağlantı"));
            click(d->BtnBaglantiyiKes);
            // With "Evet" the link page disappears at once, while the dialog is still open. After
            // OK the source's current text has become the object's bytes and its type has gone
            // from objlink to objemb.
            QVERIFY(!d->Sayfalar->tabBar()->isTabVisible(2));
            click(d->BtnTamam);
        });
        QVERIFY(!s.object()->linked);
        QCOMPARE(s.object()->bytes, QByteArray("kaynakta yazıldı"));
        QCOMPARE(s.objects()[0].second.stringProperty(rtf::ObjectType), QStringLiteral("objemb"));
    }

    void missingLinkSourceIsReported() {
        Scene s;
        writeFile(s.path("gider.txt"), "x");
        s.insertObject(
            [&](TInsertObjectDialog* d) { chooseFile(d, s.path("gider.txt"), true, false); });
        QFile::remove(s.path("gider.txt"));
        // The whole format is kept for comparison: a failed update must leave the picture, the
        // path and the data alone, even though the dialog is then closed with OK.
        const QTextImageFormat before = s.objects()[0].second;
        s.properties(s.objects()[0].first, [](TObjectPropertiesDialog* d) {
            QCOMPARE(d->LblBoyut->text(), QStringLiteral("Kaynak bulunamadı"));
            showTab(d, QStringLiteral("Bağlantı"));
            click(d->BtnGuncelle);
            click(d->BtnTamam);
        });
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages()[0].text.startsWith("Bağlantının kaynağı okunamadı"));
        QCOMPARE(s.objects()[0].second, before);
    }

    // A plain picture: its kind and size, no view or link page.
    void pictureProperties() {
        Scene s;
        s.clickNode("Resimli");
        // Searched with pictures() because objects() would skip a plain picture.
        const auto all = pictures(s.document());
        QCOMPARE(all.size(), 1);
        s.properties(all[0].first, [](TObjectPropertiesDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Resim Özellikleri"));
            QCOMPARE(d->LblTur->text(), QStringLiteral("PNG resmi"));
            QCOMPARE(d->LblGorunenBoyut->text(), QStringLiteral("12 × 8 piksel"));
            // The view page is checked as disabled and the link page as hidden; "Aç" is disabled
            // as well, since there is no object to open.
            QVERIFY(!d->Sayfalar->isTabEnabled(1));
            QVERIFY(!d->Sayfalar->tabBar()->isTabVisible(2));
            QVERIFY(!d->BtnAc->isEnabled());
            click(d->BtnTamam);
        });
        // OK without a change must not start an edit of the record.
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
    }

    // Pictures and objects go into the book and come back byte for byte.
    void pageWithObjectsSurvivesTheBook() {
        Scene s;
        s.clickNode("Resimli");
        writeFile(s.path("veri.csv"), "a,b\n1,2\n");
        QTextCursor caret = s.form->Yazi->textCursor();
        // With the caret at the end, both objects follow the page's own picture. The caret stays
        // behind each inserted object, so the icon is object 0 and the link object 1.
        caret.movePosition(QTextCursor::End);
        s.form->Yazi->setTextCursor(caret);
        s.insertObject(
            [&](TInsertObjectDialog* d) { chooseFile(d, s.path("veri.csv"), false, true); });
        s.insertObject(
            [&](TInsertObjectDialog* d) { chooseFile(d, s.path("veri.csv"), true, false); });
        // Taken before leaving the page, as the reference for two checks: what the book stored,
        // and what the document writes after being loaded again. The second would catch anything
        // lost or altered in reading.
        const QByteArray page = rtf::write(s.document());
        s.clickNode("Kurulum");
        QCOMPARE(s.storedPage("Resimli"), page);
        s.clickNode("Resimli");
        QCOMPARE(rtf::write(s.document()), page);
        QCOMPARE(s.objects().size(), 2);
        QCOMPARE(s.object(0)->bytes, QByteArray("a,b\n1,2\n"));
        QVERIFY(s.object(0)->asIcon);
        QVERIFY(s.object(1)->linked);
        QCOMPARE(pictures(s.document()).size(), 3);
        shoot(s.form->Yazi, "sayfa-nesneler.png");
    }
};

SK_TEST_MAIN(TestObjects)
#include "test_objects.moc"
