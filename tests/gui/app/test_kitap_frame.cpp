// The main window's frame through its real widgets: the menus, the tool bars
// and what their commands run, the hints in the status bar, the clock, the
// view toggles, the read-only switch, closing with Esc, the size limit and
// the docking of the two tool bars.

#include "about/weblink.h"
#include "app/kitap.h"
#include "book/baslik.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "guifixture.h"
#include "platform/application.h"
#include "platform/linklabel.h"
#include "platform/messagedlg.h"
#include "platform/profile.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using testsupport::BookScene;
using testsupport::standardPages;

namespace {

// The standard book, its main window shown and active.
struct Scene : testsupport::BookScene {
    // The box is looked up by its object name, like the other controls in these tests, so renaming
    // it in the window breaks the lookup and not the build.
    QSpinBox* sizeBox() const { return find<QSpinBox>("Edit1"); }
    // Repeated as a member so that tests can write s.idle() next to the other helpers. Tests call
    // it between a change and reading what follows the change in idle time, such as the enabled
    // state of Kaydet1 or the text of panel 2.
    void idle() const { testsupport::idle(); }
};

// QIcon has no equality operator, so two icons are compared by the pixels they draw. Both sides
// must be rendered at the same size for that, hence the fixed 16 by 16.
QImage pictureImage(const QIcon& icon) {
    return icon.pixmap(16, 16).toImage();
}

// The expected picture, built from the number in a data row: 18 loads ":/icons/18.svg". A row with
// -1 means "no picture" and must not get here; menuItems branches on that first.
QImage pictureImage(int index) {
    return pictureImage(QIcon(QStringLiteral(":/icons/%1.svg").arg(index)));
}

// The caption as shown: without the marks of Alt letters.
QString shownText(QString text) {
    // The text is taken by value, so the caller's string keeps its marks: "&Dosya" comes back as
    // "Dosya". Every ampersand goes, a doubled one included, so this suits captions without a
    // literal "&".
    return text.remove(QLatin1Char('&'));
}

// The object names of a menu's items in order, "-" for a separator.
QStringList layoutOf(const QMenu* menu) {
    QStringList names;
    // Separators are written as "-" in their place, so one comparison of lists catches a missing
    // item, a changed order and a misplaced separator alike.
    for (const QAction* a : menu->actions())
        names << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, and a slot named X_data supplies the rows for X. Each
// test builds its own book and window, so they can run alone or in any order; what lives in the
// process rather than in a scene is reset in init().
class TestKitapFrame : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. The clipboard
    // belongs to the process, so text copied by one test would otherwise still be there for the
    // next.
    void init() {
        testsupport::clearDialogs();
        QGuiApplication::clipboard()->clear();
    }

    void menuBarLayout() {
        Scene s;
        QMenuBar* bar = s.form->menuBar();
        QCOMPARE(bar->objectName(), QStringLiteral("MainMenu1"));
        // Object name and visible caption, in the order of the bar. The two need not resemble each
        // other: "Araubuklar1" is the menu shown as "Görünüm".
        const std::pair<QString, QString> menus[] = {
            {"Dosya1", "Dosya"},        {"Dzen1", "Düzen"},    {"Ekle1", "Ekle"},
            {"Araubuklar1", "Görünüm"}, {"Biim1", "Paragraf"}, {"Rapor1", "Rapor"},
            {"Yardm1", "Hakında"}};
        // Read from the bar itself and not through the names above. The lookups by name would pass
        // with an extra menu or with two of them swapped; comparing this list with the expected
        // one does not.
        QStringList shown;
        for (const QAction* a : bar->actions())
            shown << shownText(a->text());
        QStringList expected;
        for (const auto& [name, caption] : menus) {
            expected << caption;
            auto* menu = s.find<QMenu>(name);
            QVERIFY2(menu, qPrintable(name));
            // The menu found by name must carry the caption as well, which ties the object name to
            // the position checked after the loop.
            QCOMPARE(shownText(menu->title()), caption);
            // Every top menu opens with its own Alt letter.
            QCOMPARE(menu->title().count(QLatin1Char('&')), 1);
        }
        QCOMPARE(shown, expected);

        // From here on the items are compared by object name, because captions and keys have their
        // own test, menuItems. A new menu item therefore needs its name here and a row there.
        QCOMPARE(layoutOf(s.find<QMenu>("Dosya1")),
                 (QStringList{"Yeni1", "Sil1", "Kaydet1", "-", "SayfaGecmisi1", "Silinenler1",
                              "GecmisiTemizle1", "-", "YeniKitap1", "KitapAc1", "SonKitaplar1",
                              "KitabiKapat1", "-", "DisaAktar1", "-", "Kapat1"}));
        QCOMPARE(layoutOf(s.find<QMenu>("Dzen1")),
                 (QStringList{"Geri1", "Ileri1", "-", "Kes1", "Kopyala1", "Yapistir1", "TumunuSec1",
                              "-", "Bul1", "SonrakiniBul1", "BulDegistir1", "KitapAra1", "-",
                              "ResimOzellikleri1", "-", "SayfaBilgisi1", "-", "YazimDenetimi1"}));
        QCOMPARE(layoutOf(s.find<QMenu>("Ekle1")),
                 (QStringList{"MetinEkle1", "-", "Resim1", "Obje1"}));
        QCOMPARE(layoutOf(s.find<QMenu>("Araubuklar1")),
                 (QStringList{"AracCubugu1", "Bicimlendirme1", "-", "DurumCubugu1", "-",
                              "GenelAyarlar1"}));
        QCOMPARE(layoutOf(s.find<QMenu>("Biim1")),
                 (QStringList{"SolaHizala1", "Ortala1", "SagaHizala1", "-", "Paragraf1"}));
        QCOMPARE(layoutOf(s.find<QMenu>("Rapor1")), (QStringList{"Yazdir1"}));
        QCOMPARE(layoutOf(s.find<QMenu>("Yardm1")), (QStringList{"Kilavuz1", "-", "Hakkinda1"}));
        // The editor's own menu is not on the bar, so the loop above does not reach it. Its items
        // end in 2 where their twins in the bar's menus end in 1.
        QCOMPARE(layoutOf(s.find<QMenu>("PopupMenu")),
                 (QStringList{"Kes2", "Kopyala2", "Yapistir2", "-", "TumunuSec2", "-",
                              "SayfaGecmisi2"}));
    }

    // The name of a row is the object name of the action, which menuItems reads back to find it. A
    // picture of -1 stands for an item without an icon, and an empty key for one without a
    // shortcut.
    void menuItems_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<int>("picture");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("enabled");
        // The values must be streamed in the order and with the types of the columns added above,
        // as Qt Test checks each against its column. Passing them through one function keeps the
        // long table below to plain literals, decoded from UTF-8 in one place.
        auto row = [](const char* name, const char* caption, QKeySequence key, int picture,
                      const char* status, bool enabled) {
            QTest::newRow(name) << QString::fromUtf8(caption) << key << picture
                                << QString::fromUtf8(status) << enabled;
        };
        // Shortens the many rows with a plain Ctrl key; the ones with Shift as well are spelled
        // out.
        const auto ctrl = [](Qt::Key k) { return QKeySequence(Qt::CTRL | k); };
        row("Yeni1", "Yeni ...", ctrl(Qt::Key_N), 0, "Yeni kayıt ekle", true);
        row("Sil1", "Sil", {}, 1, "Aktif kaydı sil", true);
        // Stays greyed until there is something to store.
        row("Kaydet1", "Kaydet", ctrl(Qt::Key_S), 3, "Değişiklikleri kaydet", false);
        row("KitapAc1", "Kitap Aç ...", {}, -1, "Bir kitap dosyası aç", true);
        row("Kapat1", "Kapat", QKeySequence(Qt::Key_Escape), -1, "Programı kapat", true);
        // A page just loaded: nothing to undo or redo, nothing selected.
        row("Geri1", "Geri ", ctrl(Qt::Key_Z), 18, "İşlemi geri al", false);
        // The blank after the caption is part of it: menuItems compares the texts exactly, so
        // trimming it in the window fails this row.
        row("Ileri1", "İleri ", ctrl(Qt::Key_Y), 19, "İşlemi ileri al", false);
        row("Kes1", "Kes", ctrl(Qt::Key_X), 20, "Panoya al", false);
        row("Kopyala1", "Kopyala", ctrl(Qt::Key_C), 21, "Panoya kopyala", false);
        // Paste is expected to be enabled although init() has just emptied the clipboard, so its
        // state does not depend on there being something to paste. Both paste items are also
        // expected to have no shortcut of their own.
        row("Yapistir1", "Yapıştır", {}, 22, "Panodan yapıştır", true);
        row("TumunuSec1", "Tümünü Seç", ctrl(Qt::Key_A), -1, "Tümünü seç", true);
        row("Bul1", "Bul ...", ctrl(Qt::Key_F), 24, "Metin içerisinde ara", true);
        row("SonrakiniBul1", "Sonrakini Bul", QKeySequence(Qt::Key_F3), -1, "Aramayı sürdür", true);
        row("BulDegistir1", "Bul Değiştir ...", ctrl(Qt::Key_D), -1, "Bul ve değiştir", true);
        row("KitapAra1", "Kitapta Ara ...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), 24,
            "Kitabın bütün sayfalarında ara", true);
        row("ResimOzellikleri1", "Resim Özellikleri", {}, -1, "Resim Özellikleri", false);
        row("SayfaBilgisi1", "Sayfa Bilgisi ...", {}, -1,
            "Sayfadaki ya da seçili metindeki sözcük, karakter ve paragraf sayısı", true);
        row("YazimDenetimi1", "Yazım Denetimi", {}, -1, "Yanlış yazılan sözcükleri işaretle", true);
        row("MetinEkle1", "Metin Ekle ...", {}, 25, "Dosyadan metin ekle", true);
        row("Resim1", "Resim ...", {}, -1, "", true);
        row("Obje1", "Obje ...", {}, -1, "", true);
        row("AracCubugu1", "Araç Çubuğu", {}, -1, "\"Araç Çubuğu\" nu göster/gizle", true);
        row("Bicimlendirme1", "Biçimlendirme", {}, -1,
            "\"Biçimlendirme Araç Çubuğu\" nu göster/gizle", true);
        row("DurumCubugu1", "Durum Çubuğu", {}, -1, "\"Durum Çubuğu\" nu göster/gizle", true);
        row("GenelAyarlar1", "Genel Ayarlar ...", {}, -1,
            "Görünüm ve başlangıç ayarları penceresini aç", true);
        row("SolaHizala1", "Sola Hizala", ctrl(Qt::Key_L), 11, "Metni sola hizala", true);
        row("Ortala1", "Ortala", ctrl(Qt::Key_R), 13, "Metni ortala", true);
        // Of the three alignments this is the one without a key. The pictures are not in menu
        // order either: left is 11, right 12 and centre 13.
        row("SagaHizala1", "Sağa Hizala", {}, 12, "Metni sağa hizala", true);
        row("Paragraf1", "Paragraf Ayarları ...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
            -1, "", true);
        // No key opens the print preview, though the button's tooltip names one.
        row("Yazdir1", "Yazdır ...", {}, 4, "Aktif konu yazıcı önizleme penceresini aç", true);
        row("Hakkinda1", "Hakkında ...", {}, -1, "Program hakkında", true);
        row("DisaAktar1", "Dışa Aktar ...", {}, -1,
            "Kitabı, konuyu ya da sayfayı başka bir biçimde (PDF, ODT, HTML ...) kaydet", true);
        // The editor's menu: its twins' pictures and keys, no status texts.
        row("Kes2", "Kes", ctrl(Qt::Key_X), 20, "", false);
        row("Kopyala2", "Kopyala", ctrl(Qt::Key_C), 21, "", false);
        row("Yapistir2", "Yapıştır", {}, 22, "", true);
        row("TumunuSec2", "Tümünü Seç", ctrl(Qt::Key_A), -1, "", true);
        // The page history and the deleted pages.
        row("SayfaGecmisi1", "Sayfa Geçmişi ...", {}, -1,
            "Sayfanın eski sürümlerini göster, geri yükle", true);
        row("Silinenler1", "Silinenler ...", {}, -1, "Silinen sayfaları göster, geri yükle", true);
        row("GecmisiTemizle1", "Geçmişi Temizle", {}, -1, "Sayfaların bütün eski sürümlerini sil",
            true);
        row("SayfaGecmisi2", "Sayfa Geçmişi ...", {}, -1, "", true);
    }

    // One row, one fresh window. The expected states are those of a book just opened with its
    // first page loaded and nothing typed or selected.
    void menuItems() {
        QFETCH(QString, caption);
        QFETCH(QKeySequence, key);
        QFETCH(int, picture);
        QFETCH(QString, status);
        QFETCH(bool, enabled);
        Scene s;
        // The enabled states are read after an idle round, so that the commands have settled on
        // the loaded page.
        s.idle();
        // The tag of the running row is the object name, so a misspelt row fails at the check for
        // null and not on a text comparison.
        QAction* a = s.action(QTest::currentDataTag());
        QVERIFY(a);
        QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), key);
        // A row without a picture must really have none: with -1, pictureImage would go looking
        // for a file "-1.svg".
        if (picture < 0)
            QVERIFY(a->icon().isNull());
        else
            QCOMPARE(pictureImage(a->icon()), pictureImage(picture));
        // The status text is held twice, as the property "hint" and as Qt's own status tip, and
        // the two must agree. Changing the text of an item means changing both.
        QCOMPARE(a->property("hint").toString(), status);
        QCOMPARE(a->statusTip(), status);
        QCOMPARE(a->isEnabled(), enabled);
    }

    // The rows are named after the buttons, as in menuItems_data. Texts are compared exactly, so
    // the blank at the end of tooltips such as "Sil " counts.
    void toolBar1Buttons_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("picture");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("enabled");
        auto row = [](const char* name, const char* caption, int picture, const char* tooltip,
                      const char* status, bool enabled) {
            QTest::newRow(name) << QString::fromUtf8(caption) << picture
                                << QString::fromUtf8(tooltip) << QString::fromUtf8(status)
                                << enabled;
        };
        row("BtnYeni", "Yeni", 0, "Yeni konu (Ctrl+N)", "Yeni kayıt ekle", true);
        row("BtnSil", "Sil", 1, "Sil ", "Aktif kaydı sil", true);
        row("BtnDuzen", "Düzenle", 2, "Düzenle ", "Aktif kaydı düzenle", true);
        // Off like its menu twin Kaydet1, since a page just loaded has nothing to store;
        // recordCommands sees both come on together.
        row("BtnKaydet", "Kaydet", 3, "Kaydet ", "Değişiklikleri kaydet", false);
        row("BtnBul", "Bul", 24, "Sözcük Bul (Ctrl+F)", "Metin içerisinde ara", true);
        row("BtnKitapAra", "Ara", 24, "Kitapta Ara (Ctrl+Shift+F)",
            "Kitabın bütün sayfalarında ara", true);
        row("BtnPrint", "Yazdır", 4, "Yazdır (Ctlr+P)", "Aktif konu yazıcı önizleme penceresini aç",
            true);
        row("BtnAyar", "Ayar", 5, "Ayarlar ", "Görünüm ve başlangıç ayarları", true);
        // No tooltip and no status text: hintsOfControls relies on the same fact when it expects
        // bare blanks in the status bar over this button.
        row("ToolButton4", "Çıkış", 9, "", "", true);
    }

    void toolBar1Buttons() {
        QFETCH(QString, caption);
        QFETCH(int, picture);
        QFETCH(QString, tooltip);
        QFETCH(QString, status);
        QFETCH(bool, enabled);
        Scene s;
        s.idle();
        QToolButton* b = s.button(QTest::currentDataTag());
        QVERIFY(b);
        QCOMPARE(b->text(), caption);
        QCOMPARE(pictureImage(b->icon()), pictureImage(picture));
        QCOMPARE(b->toolTip(), tooltip);
        QCOMPARE(b->statusTip(), status);
        QCOMPARE(b->isEnabled(), enabled);
        // The caption stands below the picture, so the text checked above is visible on the bar
        // and not merely a name for it.
        QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }

    void toolBar1Order() {
        Scene s;
        QStringList names;
        for (QAction* a : s.form->ToolBar1->actions()) {
            // A tool bar holds its widgets through actions, and the names sit on the widgets. For
            // a separator the result is not used, so nothing depends on what comes back for one.
            QWidget* w = s.form->ToolBar1->widgetForAction(a);
            names << (a->isSeparator() ? QStringLiteral("-") : w->objectName());
        }
        // The forum label closes the bar, right after "Çıkış". A new button has to be entered here
        // at its place and given a row in toolBar1Buttons_data.
        QCOMPARE(names, (QStringList{"BtnYeni", "BtnSil", "BtnDuzen", "BtnKaydet", "-", "BtnBul",
                                     "BtnKitapAra", "-", "BtnPrint", "-", "BtnAyar", "-",
                                     "ToolButton4", "Label34"}));
    }

    // The forum link: placed after "Çıkış", silver on the bar's colour, with
    // a pointing hand.
    void forumLabel() {
        Scene s;
        auto* label = s.find<LinkLabel>("Label34");
        QVERIFY(label);
        // The size for a horizontal bar. docking() expects the same 155 by 36 once the bar has
        // been to the left side and back.
        QCOMPARE(label->size(), QSize(155, 36));
        QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);
        // Asking the label for its foreground role checks the colour it really draws with,
        // whichever palette entry that is.
        QCOMPARE(label->palette().color(label->foregroundRole()), QColor(0xC0, 0xC0, 0xC0));
        QCOMPARE(label->toolTip(), QStringLiteral("Paylaşım Platformu"));
        // This has to come before the click and the key press below, since both of them activate
        // the link.
        weblink::setRecordingForTests(true); // no browser is started
        QSignalSpy clicked(label, &LinkLabel::clicked);
        QTest::mouseClick(label, Qt::LeftButton);
        label->setFocus();
        QTest::keyClick(label, Qt::Key_Return);
        // One signal from the mouse and one from the Return key, so the label works as a link for
        // keyboard users too.
        QCOMPARE(clicked.size(), 2);
    }

    // What the enabled commands run, each from its menu item, its tool
    // button or its key.
    void recordCommands() {
        // The steps build on each other: the record goes to editing, is stored, is changed and
        // stored again, and at last is offered for deletion twice. The cursor is not moved in
        // between, and the expected texts depend on that.
        Scene s;
        // Düzenle puts the record into editing; Kaydet stores it.
        QTest::mouseClick(s.button("BtnDuzen"), Qt::LeftButton);
        QCOMPARE(s.state(), data::TableState::Edit);
        // The menu item and the button for storing come on in idle time, not at the moment the
        // state changes, so they are read after a round of it.
        s.idle();
        QVERIFY(s.action("Kaydet1")->isEnabled());
        QVERIFY(s.button("BtnKaydet")->isEnabled());
        s.editor()->setFocus();
        // The cursor is still at the start of the page, so "yeni " lands in front of "bir" and the
        // stored page contains "yeni bir".
        QTest::keyClicks(s.editor(), "yeni ");
        s.action("Kaydet1")->trigger();
        QCOMPARE(s.state(), data::TableState::Browse);
        QVERIFY(s.storedPage("Başlarken").contains("yeni bir"));

        // Ctrl+S stores from the editor.
        QTest::keyClicks(s.editor(), "daha ");
        // Kaydet1 went off with the store and has to come on again after this typing, as the
        // shortcut of a disabled action does not fire.
        s.idle();
        QTest::keyClick(s.editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(s.state(), data::TableState::Browse);
        QVERIFY(s.storedPage("Başlarken").contains("yeni daha bir"));

        // Sil and its button ask before deleting.
        for (const char* name : {"Sil1", "BtnSil"}) {
            // Without clearing, the count of messages in the second round would include the
            // question of the first. The answer is set again as well, so each round has its own.
            platform::clearShownMessages();
            platform::setNextAnswer(platform::mbNo);
            // The same loop serves a menu item and a button: where no button has the name, it is
            // taken as that of an action.
            if (QToolButton* b = s.button(name))
                QTest::mouseClick(b, Qt::LeftButton);
            else
                s.action(name)->trigger();
            QCOMPARE(platform::shownMessages().size(), 1);
            QCOMPARE(platform::shownMessages().first().text,
                     QStringLiteral("'Başlarken' adlı alt konu silinsin mi?"));
        }
        // Both questions were answered with no, so the three pages of the standard book are all
        // still there.
        QCOMPARE(s.form->Table1->recordCount(), 3);
    }

    void newTopicCommands() {
        Scene s;
        // The commands reach the dialog through the global pointer FrmBaslik. The dialog lives on
        // this stack frame, so the pointer is set back to null before the function ends and cannot
        // outlast it.
        TFrmBaslik dialog(s.form->Table1);
        FrmBaslik = &dialog;
        int shown = 0;
        // Has to be called before the command. The timer fires from the event loop that runs while
        // the dialog is open, counts the dialog if it is visible, and closes it so that the test
        // can go on.
        auto closeWhenShown = [&] {
            QTimer::singleShot(0, &dialog, [&] {
                shown += dialog.isVisible() ? 1 : 0;
                dialog.reject();
            });
        };
        closeWhenShown();
        s.action("Yeni1")->trigger();
        closeWhenShown();
        QTest::mouseClick(s.button("BtnYeni"), Qt::LeftButton);
        // Closing the dialog may leave the main window inactive, and a window's shortcuts work
        // only while it is active. Ctrl+N below would then reach nothing.
        s.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
        closeWhenShown();
        QTest::keyClick(s.editor(), Qt::Key_N, Qt::ControlModifier);
        FrmBaslik = nullptr;
        // One for the menu item, one for the button and one for the key. A command that did not
        // open the dialog leaves the count short.
        QCOMPARE(shown, 3);
    }

    // Undo, redo and the clipboard act on the page from the menus and the
    // editor's own menu.
    void editCommands() {
        // The commands are taken in turn from the main menu (names ending in 1) and the editor's
        // menu (ending in 2), so both sets are shown to act on the same page, selection and
        // clipboard.
        Scene s;
        bound::DBRichEdit* editor = s.editor();
        editor->setFocus();
        editor->moveCursor(QTextCursor::Start);
        QTest::keyClicks(editor, "uc ");
        QCOMPARE(s.page(), QStringLiteral("uc bir"));
        // One undo takes back the three typed characters together: typing in a row forms a single
        // step, so "uc bir" returns to "bir" at once.
        s.action("Geri1")->trigger();
        QCOMPARE(s.page(), QStringLiteral("bir"));
        s.action("Ileri1")->trigger();
        QCOMPARE(s.page(), QStringLiteral("uc bir"));

        s.action("TumunuSec2")->trigger();
        QVERIFY(editor->textCursor().selectedText().startsWith(QStringLiteral("uc bir")));
        s.action("Kopyala1")->trigger();
        // Trimmed because selecting everything can take a line end along with the text.
        QCOMPARE(QGuiApplication::clipboard()->text().trimmed(), QStringLiteral("uc bir"));
        s.action("Kes2")->trigger();
        QCOMPARE(s.page(), QString());
        s.action("Yapistir1")->trigger();
        QCOMPARE(s.page(), QStringLiteral("uc bir"));
        // The next paste goes in front of the text already there, which should leave the same
        // words at the start and at the end of the page.
        editor->moveCursor(QTextCursor::Start);
        s.action("Yapistir2")->trigger();
        QVERIFY(s.page().startsWith(QStringLiteral("uc bir")));
        QVERIFY(s.page().endsWith(QStringLiteral("uc bir")));
        // A single "uc bir" would also pass the two checks above, as it both starts and ends with
        // itself. Two copies make 2 x 6 = 12 characters, and the line break between them brings
        // the page above 12.
        QVERIFY(s.page().size() > 12);
        QCOMPARE(s.state(), data::TableState::Edit);
    }

    // A change made with the menus while the book is browsing starts editing
    // like typing does; a read-only page takes none, undo included.
    void editCommandsRespectReadOnly() {
        Scene s;
        bound::DBRichEdit* editor = s.editor();
        editor->moveCursor(QTextCursor::Start);
        // Gives the page a change that undo could take back later. Without it Geri1 would have
        // nothing to do and its round in the loop would prove nothing.
        QTest::keyClicks(editor, "x");
        s.idle();
        // Storing puts the table back to browsing, so that a command which slipped through the
        // read-only state would show as a change to Edit.
        s.action("Kaydet1")->trigger();
        QCOMPARE(s.state(), data::TableState::Browse);
        // Something to paste, unlike any text on the page, so that a paste that gets through is
        // recognised.
        QGuiApplication::clipboard()->setText(QStringLiteral("pano"));
        s.form->SetReadOnly(true);
        for (const char* name : {"Geri1", "Ileri1", "Kes1", "Yapistir1", "Yapistir2"}) {
            // Everything is selected anew in each round, so a cut would empty the page and a paste
            // would replace it with "pano". Either is far from "xbir".
            s.action("TumunuSec1")->trigger();
            s.action(name)->trigger();
            QCOMPARE(s.page(), QStringLiteral("xbir"));
        }
        QCOMPARE(s.state(), data::TableState::Browse);
        s.form->SetReadOnly(false);
        editor->moveCursor(QTextCursor::Start);
        // The same command that had no effect above now works, and at once starts editing, which
        // shows that the block came from the read-only switch and nothing else.
        s.action("Yapistir1")->trigger();
        QCOMPARE(s.page(), QStringLiteral("panoxbir"));
        QCOMPARE(s.state(), data::TableState::Edit);
    }

    // Shift+A types a capital A; the paragraph settings have Ctrl+Shift+A.
    void shiftATypesInTheEditor() {
        Scene s;
        s.editor()->setFocus();
        s.editor()->moveCursor(QTextCursor::Start);
        // The page must read exactly "Abir": the letter has arrived, and no command has taken the
        // key or changed the text.
        QTest::keyClick(s.editor(), 'A', Qt::ShiftModifier);
        QCOMPARE(s.page(), QStringLiteral("Abir"));
    }

    // The value is the object name of the item or button to use, or the word "tree" for the Esc
    // key.
    void closeCommands_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Kapat") << "Kapat1";
        QTest::newRow("Çıkış") << "ToolButton4";
        QTest::newRow("Esc in the tree") << "tree";
    }

    void closeCommands() {
        QFETCH(QString, how);
        Scene s;
        if (how == "Kapat1")
            s.action(how)->trigger();
        else if (how == "ToolButton4")
            QTest::mouseClick(s.button(how), Qt::LeftButton);
        else
            QTest::keyClick(s.tree(), Qt::Key_Escape);
        QVERIFY(!s.form->isVisible());
        // Nothing was changed in the book, so the window closes without asking anything.
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // Hints: the status text after two blanks in panel 2, from the control
    // under the mouse or the nearest enclosing control with a hint.
    void hintsOfControls_data() {
        // The expected text includes the two blanks in front, which stay even where there is no
        // hint to show.
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("panel");
        QTest::newRow("button with a bar") << "BtnSil"
                                           << "  Aktif kaydı sil";
        // A hint without a bar is used whole in both places: the status bar shows the same words
        // that forumLabel finds in the tooltip.
        QTest::newRow("label without a bar") << "Label34"
                                             << "  Paylaşım Platformu";
        QTest::newRow("size box") << "Edit1"
                                  << "  Yazı boyutu ayarla";
        QTest::newRow("formatting bar") << "ToolBar2"
                                        << "  Buton ayarlarını \"Ayarlar\" menüsünden yapın";
        QTest::newRow("splitter") << "Splitter1Handle"
                                  << "  Pencere boyutlarını ayarla";
        // In this row and the two after it the control has no hint. Panel 2 must then lose the
        // text of the control visited before, leaving the two blanks alone.
        QTest::newRow("Çıkış") << "ToolButton4"
                               << "  ";
        QTest::newRow("editor") << "Yazi"
                                << "  ";
        QTest::newRow("tree") << "TreeView1"
                              << "  ";
    }

    void hintsOfControls() {
        QFETCH(QString, control);
        QFETCH(QString, panel);
        Scene s;
        // Start from a hinted control so that every case is a change.
        QTest::mouseMove(s.button("BtnYeni"));
        s.idle();
        QCOMPARE(s.panel(2), QStringLiteral("  Yeni kayıt ekle"));
        auto* widget = s.find<QWidget>(control);
        QVERIFY(widget);
        // The centre will do for a control with its own hint. On the formatting bar it could fall
        // on one of the controls there, whose hint would come before the bar's.
        QPoint at = widget->rect().center();
        if (control == "ToolBar2") // right of the size box, on the bar itself
            at = QPoint(widget->width() - 10, widget->height() / 2);
        QTest::mouseMove(widget, at);
        s.idle();
        QCOMPARE(s.panel(2), panel);
    }

    void hintOfAHighlightedMenuItem() {
        Scene s;
        auto* menu = s.find<QMenu>("Dosya1");
        // Making the action active opens its menu as a click would. The menu has to be on screen
        // before the mouse can move over its items.
        s.form->menuBar()->setActiveAction(menu->menuAction());
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseMove(menu, menu->actionGeometry(s.action("Sil1")).center());
        // The hint follows from events that the menu handles as the mouse moves, so the panel is
        // polled and not read once. A second item is visited below to show that the text changes
        // with the highlight.
        QTRY_COMPARE(s.panel(2), QStringLiteral("  Aktif kaydı sil"));
        QTest::mouseMove(menu, menu->actionGeometry(s.action("Kapat1")).center());
        QTRY_COMPARE(s.panel(2), QStringLiteral("  Programı kapat"));
        // An open menu holds the mouse and keyboard, so it is closed before the window goes away.
        menu->close();
    }

    // A control of another window of the program, as the settings dialog.
    void hintFromADialog() {
        Scene s;
        QDialog dialog(s.form.get());
        auto* layout = new QVBoxLayout(&dialog);
        auto* box = new QCheckBox(QStringLiteral("Araç çubuğunu solda göster"));
        // A hint has two parts: the short one before the bar is for the tooltip, the long one
        // after it for the status bar. The panel should therefore end up with "Araç çubuğunun
        // yeri".
        platform::setHint(box, QStringLiteral("Araç çubuğu|Araç çubuğunun yeri"));
        layout->addWidget(box);
        // The windows are put side by side: the main one ends at x = 700 and the dialog starts at
        // 750. The mouse over the check box is then over nothing of the main window.
        s.form->setGeometry(0, 0, 700, 450);
        dialog.setGeometry(750, 0, 250, 100);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseMove(box);
        s.idle();
        QCOMPARE(s.panel(2), QStringLiteral("  Araç çubuğunun yeri"));
    }

    // No hint reaches the status bar until the window is shown.
    void noHintBeforeShowing() {
        // The plain BookScene is used here because Scene brings its window up shown. It has no
        // idle() member, which is why the idle round is called on the application directly below.
        BookScene s(standardPages(), BookScene::Show::Hidden);
        TForm1& form = s.window();
        QWidget other;
        auto* hinted = new QLabel(QStringLiteral("ipucu"), &other);
        platform::setHint(hinted, QStringLiteral("Görünmez ipucu"));
        auto* panel = form.findChild<QLabel*>("StatusPanel2");
        // Whatever the panel holds before the window is shown is taken as the starting point, so
        // the test does not depend on its initial text.
        const QString before = panel->text();
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        QTest::mouseMove(hinted);
        platform::Application::instance()->doIdle();
        QCOMPARE(panel->text(), before);
        // The other window is taken away first, so that it cannot lie over the main one and keep
        // the mouse.
        other.hide();
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseMove(form.findChild<QToolButton*>("BtnSil"));
        platform::Application::instance()->doIdle();
        // The same move and the same idle round now do reach the panel, so the earlier silence was
        // due to the hidden window.
        QCOMPARE(panel->text(), QStringLiteral("  Aktif kaydı sil"));
    }

    // Panel 3 is empty until the first tick of the window's one-second
    // timer, then holds the date with Turkish names and five blanks.
    void clock() {
        // A precondition: the names expected below are Turkish, so the default locale of the test
        // process has to be Turkish as well.
        QCOMPARE(QLocale().language(), QLocale::Turkish);
        // The scene is built in steps, and the window is opened hidden, so that no wait for it to
        // appear runs the event loop and lets the timer tick before the empty panel is read.
        BookScene s(BookScene::Later{});
        s.makeBook(standardPages());
        s.openWindow(BookScene::Show::Hidden);
        TForm1& form = s.window();
        auto* panel = form.findChild<QLabel*>("StatusPanel3");
        auto* timer = form.findChild<QTimer*>("Timer1");
        QVERIFY(panel && timer);
        // The mask drops the vertical flags, which do not matter here, so that the rest can be
        // compared with a single value.
        QCOMPARE(panel->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        // Nothing in the event loop has run yet, so the timer has not ticked.
        QCOMPARE(panel->text(), QString());

        static const char* const months[] = {"Ocak",  "Şubat",   "Mart",   "Nisan",
                                             "Mayıs", "Haziran", "Temmuz", "Ağustos",
                                             "Eylül", "Ekim",    "Kasım",  "Aralık"};
        static const char* const days[] = {"Pazartesi", "Salı",      "Çarşamba", "Perşembe",
                                           "Cuma",      "Cumartesi", "Pazar"};
        // Qt counts months and weekdays from 1, with Monday first, and the tables count from 0. A
        // Tuesday in March takes months[2], "Mart", and days[1], "Salı". The five blanks at the
        // end keep the right-aligned text off the edge of the panel.
        const auto shown = [](QDate day) {
            return QStringLiteral("%1 %2 %3 - %4     ")
                .arg(day.day())
                .arg(QString::fromUtf8(months[day.month() - 1]))
                .arg(day.year())
                .arg(QString::fromUtf8(days[day.dayOfWeek() - 1]));
        };
        // The tick falls between these two readings of the date; they differ
        // only when the wait spans midnight, and then either day is right.
        const QDate before = QDate::currentDate();
        QSignalSpy ticks(timer, &QTimer::timeout);
        // Returns at the first tick. With an interval of one second, ten seconds leave room for a
        // slow machine before the test gives up.
        QVERIFY(ticks.wait(10000));
        const QDate after = QDate::currentDate();
        const QStringList expected =
            before == after ? QStringList{shown(before)} : QStringList{shown(before), shown(after)};
        QVERIFY2(expected.contains(panel->text()), qPrintable(panel->text()));
    }

    // Each row pairs a menu item with the bar it shows and hides; the status bar goes through the
    // same checks as the two tool bars.
    void viewToggles_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("bar");
        QTest::newRow("Araç Çubuğu") << "AracCubugu1"
                                     << "ToolBar1";
        QTest::newRow("Biçimlendirme") << "Bicimlendirme1"
                                       << "ToolBar2";
        QTest::newRow("Durum Çubuğu") << "DurumCubugu1"
                                      << "StatusBar1";
    }

    void viewToggles() {
        QFETCH(QString, item);
        QFETCH(QString, bar);
        Scene s;
        QAction* toggle = s.action(item);
        auto* widget = s.find<QWidget>(bar);
        // Both start out on. The steps below count on that, as each trigger is expected to turn
        // the present state around.
        QVERIFY(toggle->isChecked());
        QVERIFY(widget->isVisible());
        toggle->trigger();
        QVERIFY(!widget->isVisible());
        QVERIFY(!toggle->isChecked());
        toggle->trigger();
        QVERIFY(widget->isVisible());
        QVERIFY(toggle->isChecked());
        // The handler follows the bar, not the mark: a mark that disagrees
        // (as the view file may leave it) is set right by the next toggle.
        toggle->setChecked(false);
        // The trigger first flips the false mark to true while the bar is still visible. A handler
        // that followed the mark would keep the bar; this one sees it visible, hides it and sets
        // the mark to false.
        toggle->trigger();
        QVERIFY(!widget->isVisible());
        QVERIFY(!toggle->isChecked());
    }

    void readOnlyStopsTyping() {
        Scene s;
        s.form->SetReadOnly(true);
        bound::DBRichEdit* editor = s.editor();
        editor->setFocus();
        QTest::keyClicks(editor, "yaz");
        QCOMPARE(s.page(), QStringLiteral("bir"));
        QCOMPARE(s.state(), data::TableState::Browse);

        QSpinBox* size = s.sizeBox();
        size->setFocus();
        size->selectAll();
        // With the old value selected, "20" would replace it if typing were let through, and the
        // Up key would then add one. The box has to stay at 10 against both.
        QTest::keyClicks(size, "20");
        QTest::keyClick(size, Qt::Key_Up);
        QCOMPARE(size->value(), 10);

        TopicTree* tree = s.tree();
        s.clickNode(s.node("Giriş", "Başlarken"));
        QCOMPARE(testsupport::highlighted(s.window()), QStringLiteral("Giriş/Başlarken"));
        // F2 is the key for editing a caption in place. The editor would be a line edit inside the
        // tree's viewport, so finding none there means that no renaming has begun.
        QTest::keyClick(tree, Qt::Key_F2);
        QVERIFY(!tree->viewport()->findChild<QLineEdit*>());
    }

    // Out of read-only, a tree caption can be edited in place, and the new
    // name is stored.
    void treeCaptionEditRenamesThePage() {
        Scene s;
        // Switched on and off again on purpose: this tests the way back out of read-only, which
        // has to restore editing in the tree and in the size box.
        s.form->SetReadOnly(true);
        s.form->SetReadOnly(false);
        TopicTree* tree = s.tree();
        s.clickNode(s.node("Giriş", "Kurulum"));
        QCOMPARE(s.page(), QStringLiteral("iki"));
        QTest::keyClick(tree, Qt::Key_F2);
        auto* box = tree->viewport()->findChild<QLineEdit*>();
        QVERIFY(box);
        // The old name is selected so that the typed one replaces it and is not added to it.
        box->selectAll();
        QTest::keyClicks(box, "Kurulus");
        QTest::keyClick(box, Qt::Key_Return);
        // Enter commits from the event loop, and the tree hands the name on
        // from there too: two rounds of posted events.
        for (int round = 0; round < 2; ++round)
            QCoreApplication::processEvents();
        // The name is followed through each place that holds it: the tree, the record of the table
        // and the stored book. The state is Browse, so the rename has been stored and not left in
        // an open edit.
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Kurulus"));
        QCOMPARE(s.state(), data::TableState::Browse);
        QCOMPARE(s.form->Table1->fieldText("Altkonu"), QStringLiteral("Kurulus"));
        // The text of the page has to come through the rename unchanged, under the new name. The
        // helper answers "<missing>" for a name that is not in the book, which is how the old one
        // is seen to be gone.
        QCOMPARE(s.storedPage("Kurulus"), testsupport::rtfPage("iki"));
        QCOMPARE(s.storedPage("Kurulum"), QByteArray("<missing>"));
        // The size box takes typing again.
        QSpinBox* size = s.sizeBox();
        size->setFocus();
        // Selecting first makes "12" replace the 10; typed next to it, the digits would pass the
        // upper bound of 25.
        size->selectAll();
        QTest::keyClicks(size, "12");
        QCOMPARE(size->value(), 12);
    }

    // The read-only option protects the book: every command that changes the
    // book or the page is off, with its tool button and popup item, and is
    // back when the option is cleared.
    void readOnlyDisablesChangingCommands_data() {
        // The names belong to menu items, tool buttons and a combo box alike; the test finds out
        // which kind it has. A new command that changes the book belongs in this list.
        QTest::addColumn<QString>("name");
        for (const char* name :
             {"Yeni1",       "Sil1",      "DataSetEdit1", "MetinEkle1",  "Resim1",
              "Obje1",       "Yapistir1", "Yapistir2",    "Paragraf1",   "BulDegistir1",
              "SolaHizala1", "BtnYeni",   "BtnSil",       "BtnDuzen",    "BtnKalin",
              "BtnSol",      "BtnMadde",  "BtnRenk",      "BtnYapistir", "ComboBox1"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void readOnlyDisablesChangingCommands() {
        QFETCH(QString, name);
        Scene s;
        s.idle();
        // An action is tried first, then a widget. A name that matches neither counts as disabled,
        // so a misspelt row fails at the first check and cannot pass as correctly switched off.
        const auto enabled = [&] {
            if (QAction* action = s.action(name))
                return action->isEnabled();
            QWidget* widget = s.find<QWidget>(name);
            return widget && widget->isEnabled();
        };
        QVERIFY(enabled());
        s.form->SetReadOnly(true);
        // The idle round after each switch also shows that nothing running in idle time turns the
        // command on again while the book is read-only.
        s.idle();
        QVERIFY(!enabled());
        s.form->SetReadOnly(false);
        s.idle();
        QVERIFY(enabled());
    }

    // The commands that follow the page (a selection to cut, a change to
    // undo) stay off while the book is read-only, and come back with it.
    void readOnlyKeepsFollowingCommandsOff() {
        Scene s;
        // Typing gives undo something to take back, and selecting everything gives cut something
        // to take. Both commands are then on, and only the read-only switch can be what turns them
        // off.
        QTest::keyClicks(s.editor(), "x");
        s.action("TumunuSec1")->trigger();
        QVERIFY(s.action("Kes1")->isEnabled());
        QVERIFY(s.action("Geri1")->isEnabled());
        s.form->SetReadOnly(true);
        // The selection is dropped and made again while read-only, because a change of selection
        // is what normally turns the cut command on. It has to stay off through that as well.
        s.editor()->moveCursor(QTextCursor::End);
        s.action("TumunuSec1")->trigger();
        for (const char* name : {"Kes1", "Kes2", "Geri1"})
            QVERIFY2(!s.action(name)->isEnabled(), name);
        for (const char* name : {"BtnKes", "BtnGeri"})
            QVERIFY2(!s.button(name)->isEnabled(), name);
        // Copying changes nothing and stays.
        QVERIFY(s.action("Kopyala1")->isEnabled());
        // The selection and the undo step are still there, so the commands come back with the
        // switch alone, without another edit or click.
        s.form->SetReadOnly(false);
        for (const char* name : {"Kes1", "Kes2", "Geri1"})
            QVERIFY2(s.action(name)->isEnabled(), name);
        for (const char* name : {"BtnKes", "BtnGeri"})
            QVERIFY2(s.button(name)->isEnabled(), name);
    }

    // A click on the disabled "Sil" deletes nothing.
    void readOnlyBookCannotBeChangedByClicks() {
        Scene s;
        s.form->SetReadOnly(true);
        // The answer is yes, so if the click did bring up the question, the record would be
        // deleted and the count below would show it.
        platform::setNextAnswer(platform::mbYes);
        QTest::mouseClick(s.button("BtnSil"), Qt::LeftButton);
        QVERIFY(platform::shownMessages().isEmpty());
        QCOMPARE(s.form->Table1->recordCount(), 3);
        QCOMPARE(s.storedPage("Başlarken"), testsupport::rtfPage("bir"));
    }

    // The switch read from the view settings file at start locks the book
    // as well, tree renaming included, even when the file leaves the tree
    // itself editable.
    void readOnlyFromTheSettingsFileLocksTheBook() {
        // The book and the settings file have to exist before the window does, since the switch is
        // read while the window opens. Hence the scene in steps, with openWindow last.
        BookScene s(BookScene::Later{});
        s.makeBook(standardPages());
        platform::writePrivateProfileString(QStringLiteral("Salt Okunur"), QStringLiteral("Alan"),
                                            QStringLiteral("1"), s.ws.iniPath());
        // The second key, for the tree, is deliberately set against the first. The check that the
        // tree is not read-only shows that the value was taken as it stands.
        platform::writePrivateProfileString(QStringLiteral("Salt Okunur"), QStringLiteral("Liste"),
                                            QStringLiteral("0"), s.ws.iniPath());
        s.openWindow(BookScene::Show::Exposed);
        TForm1& form = s.window();
        QVERIFY(form.Yazi->isReadOnly());
        QVERIFY(!form.TreeView1->isReadOnly());
        for (const char* name : {"Yeni1", "Sil1", "MetinEkle1"})
            QVERIFY2(!form.findChild<QAction*>(name)->isEnabled(), name);
        QVERIFY(!form.findChild<QToolButton*>("BtnSil")->isEnabled());
        TopicTree* tree = form.findChild<TopicTree*>("TreeView1");
        tree->setFocus();
        QTest::keyClick(tree, Qt::Key_F2);
        // F2 opens no editor even though the tree itself counts as editable, so the lock on the
        // book has to be asked for separately when a rename begins.
        QVERIFY(!tree->viewport()->findChild<QLineEdit*>());
        form.close();
    }

    void sizeBox() {
        Scene s;
        QSpinBox* size = s.sizeBox();
        QVERIFY(size);
        QCOMPARE(size->parentWidget(), s.form->ToolBar2);
        QCOMPARE(size->value(), 10);
        QCOMPARE(size->width(), 40);
        QCOMPARE(size->toolTip(), QStringLiteral("Yazı Boyutu "));
        QCOMPARE(size->accessibleName(), QStringLiteral("Yazı Boyutu"));
        // Values out of range come to the nearest bound.
        size->setValue(40);
        QCOMPARE(size->value(), 25);
        size->setValue(2);
        QCOMPARE(size->value(), 6);
    }

    void sizeLimits() {
        Scene s;
        // Compared exactly, with the blank in front and the blanks between the letters.
        QCOMPARE(s.form->windowTitle(), QStringLiteral(" S a r m a l k e n t   2 . 3"));
        QCOMPARE(s.form->minimumSize(), QSize(665, 400));
        // Both sides are too small, so both are raised to the minimum of 665 by 400. The larger
        // size afterwards has to be taken as given.
        s.form->resize(300, 200);
        QCOMPARE(s.form->size(), QSize(665, 400));
        s.form->resize(900, 600);
        QCOMPARE(s.form->size(), QSize(900, 600));
    }

    // Dragging the splitter sets the tree panel's width; 30 pixels or less
    // collapses it.
    void splitterCollapse_data() {
        // The first number is where the left edge of the splitter is dragged to, the second the
        // width the tree panel should then have. The limit itself is included: 30 gives 0, while
        // 60 is kept.
        QTest::addColumn<int>("dragTo");
        QTest::addColumn<int>("width");
        QTest::newRow("wider") << 250 << 250;
        QTest::newRow("narrow") << 60 << 60;
        QTest::newRow("at the limit") << 30 << 0;
        QTest::newRow("below") << 12 << 0;
    }

    void splitterCollapse() {
        QFETCH(int, dragTo);
        QFETCH(int, width);
        Scene s;
        s.form->resize(900, 600);
        auto* splitter = s.find<QSplitter>("Splitter1");
        QSplitterHandle* handle = splitter->handle(1);
        // The point where the mouse takes hold of the handle. The splitter keeps the distance from
        // there to the handle's edge during the drag, so the target has to include it.
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // The wanted position is given in the splitter's coordinates and the mouse events in the
        // handle's. With the handle at 200 and a goal of 250 this gives x = 50; with the grip
        // added, the handle's edge, and so the width of the panel, ends at 250.
        const QPoint target = handle->mapFromGlobal(splitter->mapToGlobal(QPoint(dragTo, 10)));
        QTest::mouseMove(handle, QPoint(target.x() + grip.x(), grip.y()));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(target.x() + grip.x(), grip.y()));
        QCOMPARE(splitter->sizes().first(), width);
    }

    void docking() {
        Scene s;
        TForm1& form = *s.form;
        // The starting layout: the main bar at the top and the formatting bar below the editor.
        // Both are moved away from it and back again.
        QVERIFY(!form.isToolBar1Left());
        QVERIFY(!form.isToolBar2Top());
        QVERIFY(form.ToolBar2->y() > s.editor()->y());

        form.setToolBar1Left(true);
        form.setToolBar2Top(true);
        QVERIFY(form.isToolBar1Left());
        QVERIFY(form.isToolBar2Top());
        QCOMPARE(form.toolBarArea(form.ToolBar1), Qt::LeftToolBarArea);
        QCOMPARE(form.ToolBar1->orientation(), Qt::Vertical);
        QVERIFY(form.ToolBar1->isVisible());
        // The forum link does not widen the bar to the address's width, and
        // what it shows there fits it.
        QTRY_VERIFY(form.ToolBar1->width() < 100);
        auto* forum = s.find<QLabel>("Label34");
        // On the narrow bar the label may show its text on several lines. Each is measured alone
        // against the label's width, and the one that does not fit is named in the failure.
        for (const QString& line : forum->text().split(QLatin1Char('\n')))
            QVERIFY2(forum->fontMetrics().horizontalAdvance(line) <= forum->width(),
                     qPrintable(line));
        QTRY_VERIFY(form.ToolBar2->y() < s.editor()->y());

        // A hidden bar stays hidden where it goes.
        s.action("AracCubugu1")->trigger();
        form.setToolBar1Left(false);
        QVERIFY(!form.isToolBar1Left());
        QCOMPARE(form.toolBarArea(form.ToolBar1), Qt::TopToolBarArea);
        QVERIFY(!form.ToolBar1->isVisible());
        // Back at the top, the label has its horizontal size from forumLabel again, even though
        // its bar is hidden.
        QCOMPARE(s.find<QWidget>("Label34")->size(), QSize(155, 36));
        form.setToolBar2Top(false);
        QVERIFY(!form.isToolBar2Top());
        QTRY_VERIFY(form.ToolBar2->y() > s.editor()->y());
    }

    // Every control that acts can be reached with the keyboard and is named
    // for a screen reader.
    void accessibility() {
        Scene s;
        // The order matters: the first eight are tool buttons and are cast to that type further
        // down. Controls of other kinds go after them, and another button among them means raising
        // the bound of that loop.
        const QList<QWidget*> controls = {s.button("BtnYeni"),
                                          s.button("BtnSil"),
                                          s.button("BtnDuzen"),
                                          s.button("BtnKaydet"),
                                          s.button("BtnBul"),
                                          s.button("BtnPrint"),
                                          s.button("BtnAyar"),
                                          s.button("ToolButton4"),
                                          s.find<QWidget>("Label34"),
                                          s.sizeBox(),
                                          s.tree(),
                                          s.editor()};
        for (QWidget* w : controls) {
            QVERIFY(w);
            // Tested as a bit, since the usual focus policies combine it with others, such as
            // focus by click.
            QVERIFY2(w->focusPolicy() & Qt::TabFocus, qPrintable(w->objectName()));
        }
        // A button is announced by its caption, so for these eight a text that is not empty serves
        // as the name.
        for (int i = 0; i < 8; ++i)
            QVERIFY(!static_cast<QToolButton*>(controls[i])->text().isEmpty());
        // The splitter handle and the size box have no caption of their own and need an accessible
        // name set for them.
        QVERIFY(!s.find<QWidget>("Splitter1Handle")->accessibleName().isEmpty());
        QVERIFY(!s.sizeBox()->accessibleName().isEmpty());
        // Each top menu opens with Alt and its letter.
        QTest::keyClick(s.form.get(), Qt::Key_D, Qt::AltModifier);
        // The menu opens from the event loop after the key, so it is waited for, and closed again
        // before the window is destroyed.
        QTRY_VERIFY(s.find<QMenu>("Dosya1")->isVisible());
        s.find<QMenu>("Dosya1")->close();
    }
};

// The generated .moc file is included after this because the class with Q_OBJECT is defined in a
// .cpp file and not in a header; without it the test would not link.
SK_TEST_MAIN(TestKitapFrame)
#include "test_kitap_frame.moc"
