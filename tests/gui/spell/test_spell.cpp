// Spell checking through the real main window: the marks of misspelt words
// as the user types and when a page is shown, the popup menu's spelling
// items, the user's own word list, the switch in the "Düzen" menu, the
// settings dialog and the settings file, and a system without dictionaries.

#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "guifixture.h"
#include "platform/messagedlg.h"
#include "rtf/rtf.h"
#include "settings/ayar.h"
#include "spell/marks.h"
#include "spell/spellcontroller.h"
#include "spell/speller.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>

using testsupport::Page;
using testsupport::rtfPage;

namespace {

QList<Page> fixturePages() {
    return {{"Giriş", "Yanlış", rtfPage("Bu kitapp ve şu defterr masada.")},
            {"Giriş", "Doğru", rtfPage("Kitaplarımızdakilerden biri İstanbul'da kaldı.")},
            {"Giriş", "Adresler",
             rtfPage("Bakın www.ornek.org ve ali@ornek.com 2024 abc123 TBMM ama yanlışş.")},
            {"Biçim", "Başka", rtfPage("Orada da kitapp yazıyor.")}};
}

bool hasTurkish() {
    return spell::Speller::installedLanguages().contains(QStringLiteral("tr_TR"));
}

struct Scene : testsupport::BookScene {
    explicit Scene(const QList<Page>& pages = fixturePages()) : BookScene(pages, Show::Active) {}

    spell::SpellController* spell() const { return form->spellChecker(); }
    void open(const QString& subtopic) const {
        clickNode(testsupport::subtopicNode(*form, subtopic));
    }
    // Waits until the dictionary is loaded and the page wholly marked.
    bool settled() const {
        return QTest::qWaitFor([&] { return spell()->isLoaded() && spell()->isIdle(); }, 30000);
    }
    // The marked words of the page, in page order.
    QStringList marked() const {
        QStringList words;
        for (QTextBlock b = editor()->document()->begin(); b.isValid(); b = b.next())
            for (const auto& range : spell::marksOf(b))
                words << b.text().mid(range.start, range.length);
        return words;
    }
    // Right-clicks in the middle of the word's first occurrence and gives
    // the popup menu then shown.
    QMenu* rightClick(const QString& word) const {
        const int at = editor()->document()->toPlainText().indexOf(word);
        if (at < 0)
            return nullptr;
        QTextCursor c(editor()->document());
        c.setPosition(at + word.size() / 2);
        const QPoint pos = editor()->cursorRect(c).center();
        QWidget* viewport = editor()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        auto* menu = find<QMenu>(QStringLiteral("PopupMenu"));
        if (!menu || !QTest::qWaitForWindowExposed(menu))
            return nullptr;
        return menu;
    }
    // Clicks the menu's item with the name, as a person does.
    static bool clickItem(QMenu* menu, const QString& name) {
        for (QAction* a : menu->actions()) {
            if (a->objectName() != name)
                continue;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
            return true;
        }
        return false;
    }
    static QStringList itemTexts(const QMenu* menu) {
        QStringList texts;
        for (const QAction* a : menu->actions())
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
        return texts;
    }
};

} // namespace

class TestSpell : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        testsupport::clearDialogs();
        spell::Speller::setDictionaryFoldersForTests({});
        // The program's own words are left out but where a test takes them.
        spell::SpellController::setProgramWordListForTests(QString());
        if (!hasTurkish() && QString::fromLatin1(QTest::currentTestFunction()) != "noDictionary")
            QSKIP("The Turkish dictionary (hunspell-tr) is not installed");
    }

    void shownPageIsMarked() {
        Scene s;
        QVERIFY(s.action(QStringLiteral("YazimDenetimi1"))->isChecked());
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"kitapp", "defterr"}));
        s.open(QStringLiteral("Doğru"));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList());
        // Addresses, numbers, words with digits and abbreviations are left.
        s.open(QStringLiteral("Adresler"));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList{"yanlışş"});
    }

    // Paragraphs below the screen get their marks before Qt lays them out;
    // the marks must live through that first layout.
    void farParagraphsKeepTheirMarksWhenLaidOut() {
        QString text;
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("Bir gün evde kitap okudum.|");
        text += QStringLiteral("Son satırda kitapp var.");
        Scene s({{"Giriş", "Uzun", rtfPage(text).replace("|", "\\par ")}});
        s.open(QStringLiteral("Uzun"));
        QVERIFY(s.settled());
        // Whether the last paragraph is marked by now depends on whether Qt
        // laid it out before its judgement came: a laid-out paragraph far
        // from the view waits for its marks until scrolling brings it near.
        // Either way, once it is in view it must carry its mark.
        s.editor()->moveCursor(QTextCursor::End);
        s.editor()->ensureCursorVisible();
        QVERIFY(s.settled());
        const QTextBlock last = s.editor()->document()->find(QStringLiteral("kitapp")).block();
        QVERIFY(last.layout()->lineCount() > 0);
        QCOMPARE(spell::marksOf(last).size(), 1);
        QCOMPARE(s.marked(), QStringList{"kitapp"});
    }

    void typedWordMarkedOnceFinished() {
        Scene s;
        s.open(QStringLiteral("Doğru"));
        QVERIFY(s.settled());
        testsupport::typeInPage(*s.form, QStringLiteral(" kitapp"));
        QVERIFY(s.settled());
        // Still being typed: not marked yet.
        QCOMPARE(s.marked(), QStringList());
        testsupport::typeText(s.editor(), QStringLiteral(" ve gözlükçü "));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList{"kitapp"});
        // Moving the caret away finishes a word too.
        testsupport::typeText(s.editor(), QStringLiteral("defterr"));
        s.editor()->moveCursor(QTextCursor::Start);
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"kitapp", "defterr"}));
    }

    // In a long paragraph only the words around an edit are judged again:
    // the other marks must still sit on their words after the text before
    // them grew or shrank.
    void longParagraphMarksFollowTheEdits() {
        QString filler;
        for (int i = 0; i < 200; ++i)
            filler += QStringLiteral("güzel bir ev ");
        Scene s({{"Giriş", "Uzun",
                  rtfPage(QStringLiteral("Bu kitapp ") + filler +
                          QStringLiteral("ve defterr masada."))}});
        s.open(QStringLiteral("Uzun"));
        QVERIFY(s.settled());
        QVERIFY(s.editor()->document()->firstBlock().length() >
                spell::SpellController::kLongParagraph);
        QCOMPARE(s.marked(), (QStringList{"kitapp", "defterr"}));

        auto caretAt = [&](int position) {
            QTextCursor c(s.editor()->document());
            c.setPosition(position);
            s.editor()->setTextCursor(c);
        };
        s.editor()->setFocus();
        caretAt(0);
        testsupport::typeText(s.editor(), QStringLiteral("Şu yazıı "));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"yazıı", "kitapp", "defterr"}));

        // A wrong word typed in the middle, finished by moving the caret.
        caretAt(s.page().indexOf(QStringLiteral("ev "), s.page().size() / 2) + 2);
        testsupport::typeText(s.editor(), QStringLiteral(" kalemm"));
        s.editor()->moveCursor(QTextCursor::Start);
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"yazıı", "kitapp", "kalemm", "defterr"}));

        // Mending a word takes off its mark only; the text behind it shrank.
        caretAt(s.page().indexOf(QStringLiteral("kitapp")) + 6);
        QTest::keyClick(s.editor(), Qt::Key_Backspace);
        s.editor()->moveCursor(QTextCursor::End);
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"yazıı", "kalemm", "defterr"}));
        caretAt(s.page().indexOf(QStringLiteral("masada.")) + 6);
        QTest::keyClick(s.editor(), Qt::Key_Backspace);
        testsupport::typeText(s.editor(), QStringLiteral("aa"));
        s.editor()->moveCursor(QTextCursor::Start);
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"yazıı", "kalemm", "defterr", "masadaa"}));
    }

    // The marks live in the view only: the book stays unchanged, nothing
    // is undoable, and a page that is stored carries no trace of them.
    void marksNeverReachThePage() {
        Scene s;
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(s.settled());
        QCOMPARE(s.marked().size(), 2);
        QCOMPARE(s.state(), data::TableState::Browse);
        QVERIFY(!s.editor()->isDirty());
        QVERIFY(!s.editor()->document()->isModified());
        QCOMPARE(s.editor()->document()->availableUndoSteps(), 0);
        QVERIFY(!s.action(QStringLiteral("Geri1"))->isEnabled());
        // The document's own formats have no wavy underline anywhere.
        for (QTextBlock b = s.editor()->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                QCOMPARE(it.fragment().charFormat().underlineStyle(), QTextCharFormat::NoUnderline);

        testsupport::typeInPage(*s.form, QStringLiteral(" yazimm "));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"kitapp", "defterr", "yazimm"}));
        testsupport::idle();
        s.action(QStringLiteral("DataSetPost1"))->trigger();
        QCOMPARE(s.state(), data::TableState::Browse);
        const QByteArray stored = s.storedPage(QStringLiteral("Yanlış"));
        QVERIFY(stored.contains("yazimm"));
        QVERIFY2(!stored.contains("\\ulwave"), stored.constData());
        // The same page written with no marks on screen gives the same bytes.
        QVERIFY(!spell::marksOf(s.editor()->document()->firstBlock()).isEmpty());
        s.action(QStringLiteral("YazimDenetimi1"))->trigger();
        QVERIFY(spell::marksOf(s.editor()->document()->firstBlock()).isEmpty());
        QCOMPARE(rtf::write(s.editor()->document()), stored);
    }

    void suggestionReplacesTheWordAsOneUndoStep() {
        Scene s;
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(s.settled());
        QMenu* menu = s.rightClick(QStringLiteral("kitapp"));
        QVERIFY(menu);
        const QStringList texts = Scene::itemTexts(menu);
        // Suggestions first, then the two spelling commands, then the
        // menu's usual items.
        QCOMPARE(texts.first(), QStringLiteral("kitap"));
        const int add = texts.indexOf(QStringLiteral("Sözlüğe ekle"));
        QVERIFY(add > 1 && add <= 8);
        QCOMPARE(texts.mid(add - 1, 5), (QStringList{"-", "Sözlüğe ekle", "Yoksay", "-", "Kes"}));
        QVERIFY(Scene::clickItem(menu, QStringLiteral("SpellOneri1")));
        QVERIFY(s.page().startsWith(QStringLiteral("Bu kitap ve")));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList{"defterr"});
        QCOMPARE(s.state(), data::TableState::Edit);
        s.editor()->undo();
        QCOMPARE(s.page(), QStringLiteral("Bu kitapp ve şu defterr masada."));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"kitapp", "defterr"}));

        // The spelling items of the last popup are gone on a right word.
        menu->close();
        menu = s.rightClick(QStringLiteral("masada"));
        QVERIFY(menu);
        QCOMPARE(Scene::itemTexts(menu).first(), QStringLiteral("Kes"));
        menu->close();
    }

    void readOnlyPageIsMarkedButNotChanged() {
        Scene s;
        s.open(QStringLiteral("Yanlış"));
        s.form->SetReadOnly(true);
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"kitapp", "defterr"}));
        QMenu* menu = s.rightClick(QStringLiteral("kitapp"));
        QVERIFY(menu);
        QAction* first = menu->actions().first();
        QCOMPARE(first->objectName(), QStringLiteral("SpellOneri1"));
        QVERIFY(!first->isEnabled());
        menu->close();
    }

    void addedWordIsRightEverywhereAndAfterRestart() {
        Scene s;
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(s.settled());
        QMenu* menu = s.rightClick(QStringLiteral("kitapp"));
        QVERIFY(menu);
        QVERIFY(Scene::clickItem(menu, QStringLiteral("SozlugeEkle")));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList{"defterr"});
        QCOMPARE(s.state(), data::TableState::Browse);
        QFile list(spell::SpellController::personalListPath());
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(list.readAll(), QByteArray("kitapp\n"));
        list.close();
        // Another page.
        s.open(QStringLiteral("Başka"));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList());
        // A new start reads the list.
        s.form->close();
        s.form.reset();
        s.openWindow();
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList{"defterr"});
        // A second word goes on its own line.
        menu = s.rightClick(QStringLiteral("defterr"));
        QVERIFY(menu);
        QVERIFY(Scene::clickItem(menu, QStringLiteral("SozlugeEkle")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(list.readAll()), QStringLiteral("kitapp\ndefterr\n"));
    }

    // A word added to the list brings its suffixed forms along, on this
    // page at once and after a restart.
    void addedNameTakesItsEndings() {
        Scene s({{"Giriş", "Ad",
                  rtfPage(QStringLiteral("Sarmalkent'te ve Sarmalkent'in yanında "
                                         "önizlemeler önizleme ile."))}});
        s.open(QStringLiteral("Ad"));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(),
                 (QStringList{"Sarmalkent'te", "Sarmalkent'in", "önizlemeler", "önizleme"}));
        QMenu* menu = s.rightClick(QStringLiteral("önizleme "));
        QVERIFY(menu);
        QVERIFY(Scene::clickItem(menu, QStringLiteral("SozlugeEkle")));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"Sarmalkent'te", "Sarmalkent'in"}));
        QFile list(spell::SpellController::personalListPath());
        QVERIFY(list.open(QIODevice::Append));
        list.write(QStringLiteral("Sarmalkent\n").toUtf8());
        list.close();
        s.form->close();
        s.form.reset();
        s.openWindow();
        s.open(QStringLiteral("Ad"));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList());
    }

    // With the program's own words in place, no word of the user guide is
    // marked but the few below. A failure names each page's marked words.
    void userGuideHasNoMarkedWord() {
        const QSet<QString> allowed = {
            // Command lines the guide shows, typed as they are.
            "help", "version", "usr", "share", "ornek-kitap", "cp", "cd", "password-from", "export",
            "topic", "page", "force", "ALTKONU", "sudo", "apt", "install", "hunspell-tr",
            "html-klasor", "KitapSitesi",
            // The program's name spelt out letter by letter, as the title bar shows it.
            "r", "m", "l", "k", "n", "t",
            // Search examples: a name in lower case and words typed without
            // Turkish letters, which the search finds anyway.
            "istanbul", "istanbul'da", "isik", "cicek",
            // The settings dialog's label, quoted as the program shows it.
            "Çubuğun'daki"};
        spell::SpellController::useInstalledProgramWordList();
        const QDir folder(QStringLiteral(SK_SOURCE_DIR "/sample/pages"));
        QList<Page> pages;
        for (const QString& name : folder.entryList({QStringLiteral("*.rtf")}, QDir::Files)) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            pages.append({QStringLiteral("Kılavuz"), name, file.readAll()});
        }
        QVERIFY(pages.size() > 10);
        Scene s(pages);
        QStringList found;
        for (const Page& page : std::as_const(pages)) {
            s.open(page.altkonu);
            QVERIFY(s.settled());
            QStringList marked = s.marked();
            marked.removeIf([&](const QString& word) { return allowed.contains(word); });
            if (!marked.isEmpty()) {
                found << page.altkonu + QStringLiteral(": ") + marked.join(u' ');
                qWarning().noquote() << found.back();
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    void ignoredWordIsRightForThisSessionOnly() {
        Scene s;
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(s.settled());
        QMenu* menu = s.rightClick(QStringLiteral("defterr"));
        QVERIFY(menu);
        QVERIFY(Scene::clickItem(menu, QStringLiteral("Yoksay")));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList{"kitapp"});
        QVERIFY(!QFile::exists(spell::SpellController::personalListPath()));
        s.form->close();
        s.form.reset();
        s.openWindow();
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"kitapp", "defterr"}));
    }

    void switchIsKeptInTheSettingsFile() {
        Scene s;
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(s.settled());
        QAction* command = s.action(QStringLiteral("YazimDenetimi1"));
        QVERIFY(command->isEnabled());
        command->trigger();
        QVERIFY(!command->isChecked());
        QCOMPARE(s.marked(), QStringList());
        s.form->close();
        QCOMPARE(s.value(QStringLiteral("Yazim"), QStringLiteral("Denetim")), QStringLiteral("0"));
        QCOMPARE(s.value(QStringLiteral("Yazim"), QStringLiteral("Dil")), QStringLiteral("tr_TR"));
        // The section comes after every entry the file had.
        const QByteArray ini = s.ini();
        QVERIFY(ini.indexOf("[Yazim]") > ini.indexOf("[Grid]"));
        s.form.reset();
        s.openWindow();
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(!s.action(QStringLiteral("YazimDenetimi1"))->isChecked());
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), QStringList());
        s.action(QStringLiteral("YazimDenetimi1"))->trigger();
        QVERIFY(s.settled());
        QCOMPARE(s.marked(), (QStringList{"kitapp", "defterr"}));
    }

    void settingsDialogPage() {
        Scene s;
        s.open(QStringLiteral("Yanlış"));
        TAyarFrm dialog(s.form.get(), s.form.get());
        dialog.FillFromMainWindow();
        auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("ChkYazim"));
        auto* languages = dialog.findChild<QComboBox*>(QStringLiteral("CmbSozluk"));
        QVERIFY(box && languages);
        QVERIFY(box->isChecked());
        QCOMPARE(languages->itemData(0).toString(), QStringLiteral("tr_TR"));
        QCOMPARE(languages->currentData().toString(), QStringLiteral("tr_TR"));
        QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("LblSozlukYok"))->isHidden());
        auto* tabs = dialog.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        tabs->setCurrentWidget(dialog.findChild<QWidget*>(QStringLiteral("TabSheet6")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(!box->isChecked());
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("BtnYazim")),
                          Qt::LeftButton);
        QVERIFY(!s.action(QStringLiteral("YazimDenetimi1"))->isChecked());
        QCOMPARE(s.marked(), QStringList());

        // Another language from the dialog: the page is judged by it.
        const int english = languages->findData(QStringLiteral("en_US"));
        if (english < 0)
            return;
        dialog.FillFromMainWindow();
        box->setChecked(true);
        languages->setCurrentIndex(english);
        dialog.findChild<QPushButton*>(QStringLiteral("BtnYazim"))->click();
        QCOMPARE(s.spell()->language(), QStringLiteral("en_US"));
        QVERIFY(s.settled());
        // "Bu", "ve", "şu" and "masada" are no English words.
        QVERIFY(s.marked().contains(QStringLiteral("masada")));
    }

    void noDictionary() {
        const QTemporaryDir empty;
        spell::Speller::setDictionaryFoldersForTests({empty.path()});
        Scene s;
        QAction* command = s.action(QStringLiteral("YazimDenetimi1"));
        QVERIFY(command);
        testsupport::idle();
        QVERIFY(!command->isEnabled());
        QVERIFY(!command->isChecked());
        QVERIFY(command->statusTip().contains(QStringLiteral("hunspell-tr")));
        s.open(QStringLiteral("Yanlış"));
        QVERIFY(s.spell()->isIdle());
        QCOMPARE(s.marked(), QStringList());
        // The popup is the usual one.
        QMenu* menu = s.rightClick(QStringLiteral("kitapp"));
        QVERIFY(menu);
        QCOMPARE(Scene::itemTexts(menu).first(), QStringLiteral("Kes"));
        menu->close();
        TAyarFrm dialog(s.form.get(), s.form.get());
        dialog.FillFromMainWindow();
        QVERIFY(!dialog.findChild<QCheckBox*>(QStringLiteral("ChkYazim"))->isEnabled());
        auto* hint = dialog.findChild<QLabel*>(QStringLiteral("LblSozlukYok"));
        QVERIFY(!hint->isHidden());
        QVERIFY(hint->text().contains(QStringLiteral("hunspell-tr")));
        // Closing writes the switch as off, and nothing fails.
        s.form->close();
        QCOMPARE(s.value(QStringLiteral("Yazim"), QStringLiteral("Denetim")), QStringLiteral("0"));
        spell::Speller::setDictionaryFoldersForTests({});
    }
};

SK_TEST_MAIN(TestSpell)
#include "test_spell.moc"
