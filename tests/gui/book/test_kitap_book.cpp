// The main window's book work through its real widgets: the first fill, the
// selection rules, the record counter, storing and deleting pages, the
// save-or-discard question at closing and the messages of a book that does
// not open.

#include "app/kitap.h"
#include "book/baslik.h"
#include "book/bookcontroller.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "data/datasource.h"
#include "data/sqlite.h"
#include "guifixture.h"
#include "platform/messagedlg.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>

#include <functional>

using testsupport::bookPassword;
using testsupport::BookScene;
using testsupport::childTexts;
using testsupport::editor;
using testsupport::highlighted;
using testsupport::inNewTopicDialog;
using testsupport::node;
using testsupport::Page;
using testsupport::panel;
using testsupport::storedPage;
using testsupport::topTexts;
using testsupport::tree;
using testsupport::Workspace;

namespace {

// The standard book with a name that holds a quote.
QList<Page> fixturePages() {
    return testsupport::standardPages() << Page{"Biçim", "Kitap'ın", testsupport::rtfPage("dort")};
}

// Every node's text in display order, each topic followed by its subtopics.
QStringList allTexts(TForm1& form) {
    QStringList texts;
    for (int i = 0; i < tree(form)->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree(form)->topLevelItem(i);
        texts << top->text(0);
        tree(form)->makeChildren(top);
        texts << childTexts(top);
    }
    return texts;
}

// Chooses the node with a real click (opening its topic first when shut),
// and checks that it is then the one highlighted.
void choose(const BookScene& s, const QString& topic, const QString& subtopic = QString()) {
    s.clickNode(s.node(topic, subtopic));
    const QString path = subtopic.isEmpty() ? topic : topic + u'/' + subtopic;
    QCOMPARE(highlighted(s.window()), path);
}

} // namespace

class TestKitapBook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    void firstFillSelectsTheFirstSubtopic() {
        BookScene s(fixturePages(), BookScene::Show::Hidden);
        TForm1& form = s.window();
        QCOMPARE(topTexts(form), (QStringList{"Giriş", "Biçim"}));
        QCOMPARE(childTexts(node(form, "Giriş")), (QStringList{"Başlarken", "Kurulum"}));
        QCOMPARE(tree(form)->currentItem(), node(form, "Giriş", "Başlarken"));
        QCOMPARE(highlighted(form), QStringLiteral("Giriş/Başlarken"));
        QVERIFY(node(form, "Giriş")->isExpanded());
        QVERIFY(editor(form)->toPlainText().contains("bir"));
        QCOMPARE(panel(form, 0), QStringLiteral("  Toplam 4 konu - Gösterilen  1."));
        QCOMPARE(panel(form, 1), QStringLiteral("1"));
        QVERIFY(form.book()->PathList.isEmpty());
        QVERIFY(platform::shownMessages().isEmpty());
    }

    void choosingATopicShowsNoPage() {
        BookScene s(fixturePages());
        TForm1& form = s.window();
        choose(s, "Biçim");
        QVERIFY(!form.DataSource1->enabled());
        QCOMPARE(editor(form)->toPlainText(), QString());
        QVERIFY(editor(form)->QTextEdit::isReadOnly());
        // The table stays where it was; "Düzenle" still works on it.
        QCOMPARE(form.Table1->recNo(), 1);
        testsupport::idle();
        QVERIFY(form.DataSetEdit1->isEnabled());

        choose(s, "Biçim", "Kalın");
        QVERIFY(form.DataSource1->enabled());
        QVERIFY(editor(form)->toPlainText().contains("uc"));
        QCOMPARE(panel(form, 0), QStringLiteral("  Toplam 4 konu - Gösterilen  3."));
        QCOMPARE(panel(form, 1), QStringLiteral("3"));
    }

    // Closing while a page is being edited asks "Değişiklikleri kaydetmek
    // istiyor musunuz?", whether the window is closed or Esc is pressed in
    // the page. "Evet" stores the page and "Hayır" drops it, and the window
    // closes; Esc on the question, or its close button, decides nothing: the
    // window stays open with the page still being edited. Esc is also the
    // window's close key, so a double Esc must not throw the page away.
    void closingAsksToKeepTypedChanges_data() {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<QString>("answer");
        for (const char* trigger : {"close", "Esc"})
            for (const char* answer : {"Evet", "Hayır", "Esc", "close button"})
                QTest::addRow("%s, %s", trigger, answer) << trigger << answer;
    }
    void closingAsksToKeepTypedChanges() {
        QFETCH(QString, trigger);
        QFETCH(QString, answer);
        BookScene s(fixturePages());
        TForm1& form = s.window();
        testsupport::typeInPage(form, "Yeni satir");
        QCOMPARE(form.Table1->state(), data::TableState::Edit);
        const bool decided = answer == u"Evet" || answer == u"Hayır";
        const auto closeIt = [&] {
            if (trigger == u"Esc")
                QTest::keyClick(editor(form), Qt::Key_Escape);
            else
                form.close();
        };
        if (decided) {
            platform::setNextAnswer(answer == u"Evet" ? platform::mbYes : platform::mbNo);
            closeIt();
            QCOMPARE(platform::shownMessages().size(), 1);
            const platform::ShownMessage& box = platform::shownMessages().first();
            QVERIFY(box.plain);
            QCOMPARE(box.caption, QStringLiteral("Dikkat !"));
            QCOMPARE(box.text, QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"));
            QCOMPARE(box.buttons, platform::mbYes | platform::mbNo);
        } else {
            testsupport::BoxDismisser dismisser(answer == u"Esc");
            closeIt();
            QCOMPARE(dismisser.text, QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"));
        }
        QCOMPARE(form.isVisible(), !decided);
        const QByteArray stored = s.storedPage("Başlarken");
        QCOMPARE(stored.contains("Yeni satir"), answer == u"Evet");
        QVERIFY(stored.contains("bir"));
        if (decided) {
            QCOMPARE(form.Table1->state(), data::TableState::Browse);
            return;
        }
        QCOMPARE(form.Table1->state(), data::TableState::Edit);
        QVERIFY(editor(form)->toPlainText().contains("Yeni satir"));
        // Only "Hayır" throws the page away.
        platform::setNextAnswer(platform::mbNo);
        QVERIFY(form.close());
        QVERIFY(!s.storedPage("Başlarken").contains("Yeni satir"));
    }

    void closingWhileBrowsingAsksNothing() {
        BookScene s(fixturePages());
        TForm1& form = s.window();
        QVERIFY(form.close());
        QVERIFY(platform::shownMessages().isEmpty());
    }

    void deleteAsksWithTheNameQuoted() {
        BookScene s(fixturePages());
        TForm1& form = s.window();
        choose(s, "Biçim", "Kitap'ın");
        QVERIFY(editor(form)->toPlainText().contains("dort"));

        platform::setNextAnswer(platform::mbNo);
        testsupport::clickButton(form, "BtnSil");
        QCOMPARE(platform::shownMessages().last().text,
                 QStringLiteral("'Kitap''ın' adlı alt konu silinsin mi?"));
        QVERIFY(platform::shownMessages().last().type == platform::MsgDlgType::Warning);
        QCOMPARE(platform::shownMessages().last().buttons, platform::mbYes | platform::mbNo);
        QCOMPARE(form.Table1->recordCount(), 4);
        QCOMPARE(highlighted(form), QStringLiteral("Biçim/Kitap'ın"));

        platform::setNextAnswer(platform::mbYes);
        testsupport::clickButton(form, "BtnSil");
        QCOMPARE(form.Table1->recordCount(), 3);
        QCOMPARE(childTexts(node(form, "Biçim")), QStringList{"Kalın"});
        QCOMPARE(panel(form, 0), QStringLiteral("  Toplam 3 konu - Gösterilen  3."));
        QCOMPARE(s.storedPage("Kitap'ın"), QByteArray("<missing>"));

        // Deleting a topic's last subtopic removes the topic too.
        choose(s, "Biçim", "Kalın");
        platform::setNextAnswer(platform::mbYes);
        testsupport::clickButton(form, "BtnSil");
        QCOMPARE(topTexts(form), QStringList{"Giriş"});
        QCOMPARE(s.storedPage("Kalın"), QByteArray("<missing>"));
    }

    // "Sil" deletes only the page on screen. With a topic selected (the
    // editor blank) it says no page is chosen and deletes nothing, also
    // right after a topic's only page was deleted.
    void deleteNeedsTheShownPage_data() {
        QTest::addColumn<bool>("afterDeletingAnOnlyPage");
        QTest::newRow("a topic clicked") << false;
        QTest::newRow("after deleting a topic's only page") << true;
    }
    void deleteNeedsTheShownPage() {
        QFETCH(bool, afterDeletingAnOnlyPage);
        QList<Page> pages = fixturePages();
        pages.insert(2, {"Tek", "Yalnız", testsupport::rtfPage("bes")});
        BookScene s(pages);
        TForm1& form = s.window();
        if (afterDeletingAnOnlyPage) {
            choose(s, "Tek", "Yalnız");
            platform::setNextAnswer(platform::mbYes);
            testsupport::clickButton(form, "BtnSil");
            QCOMPARE(form.Table1->recordCount(), 4);
            platform::clearShownMessages();
            // The tree then has a topic highlighted and nothing in the editor.
            QVERIFY(tree(form)->currentItem());
            QVERIFY(!tree(form)->currentItem()->parent());
            QCOMPARE(highlighted(form), testsupport::pathOf(tree(form)->currentItem()));
        } else {
            choose(s, "Biçim");
            QCOMPARE(tree(form)->currentItem(), node(form, "Biçim"));
        }
        QCOMPARE(editor(form)->toPlainText(), QString());
        const int records = form.Table1->recordCount();

        platform::setNextAnswer(platform::mbYes);
        testsupport::clickButton(form, "BtnSil");
        QCOMPARE(platform::shownMessages().size(), 1);
        const platform::ShownMessage& box = platform::shownMessages().first();
        QVERIFY(box.type == platform::MsgDlgType::Error);
        QCOMPARE(box.text, QStringLiteral("Silinecek sayfa seçilmedi; önce konu ağacında bir alt "
                                          "konu seçin."));
        QCOMPARE(form.Table1->recordCount(), records);
        for (const Page& page : fixturePages())
            QCOMPARE(s.storedPage(page.altkonu), page.aciklama);

        // The menu item does the same.
        platform::clearShownMessages();
        form.findChild<QAction*>("Sil1")->trigger();
        QCOMPARE(platform::shownMessages().size(), 1);
        QCOMPARE(form.Table1->recordCount(), records);
    }

    // A stored page keeps its node and place when its names stayed, as the
    // next start shows it; a page given new names moves to its new path.
    void storingKeepsTheNodeWhereItIs_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("subtopic");
        QTest::addColumn<QString>("newSubtopic");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("first page, text only")
            << "Giriş"
            << "Başlarken" << QString()
            << QStringList{"Giriş", "Başlarken", "Kurulum", "Biçim", "Kalın", "Kitap'ın"};
        QTest::newRow("a topic's only page")
            << "Tek"
            << "Yalnız" << QString() << QStringList{"Giriş",  "Başlarken", "Kurulum", "Tek",
                                                    "Yalnız", "Biçim",     "Kalın",   "Kitap'ın"};
        QTest::newRow("renamed subtopic moves last")
            << "Giriş"
            << "Başlarken"
            << "Önsöz" << QStringList{"Giriş", "Kurulum", "Önsöz", "Biçim", "Kalın", "Kitap'ın"};
    }
    void storingKeepsTheNodeWhereItIs() {
        QFETCH(QString, topic);
        QFETCH(QString, subtopic);
        QFETCH(QString, newSubtopic);
        QFETCH(QStringList, expected);
        QList<Page> pages = fixturePages();
        if (topic == "Tek")
            pages.insert(2, {"Tek", "Yalnız", testsupport::rtfPage("bes")});
        BookScene s(pages);
        TForm1& form = s.window();
        choose(s, topic, subtopic);
        testsupport::typeInPage(form, "Ek ");
        testsupport::idle();
        QVERIFY(form.DataSetPost1->isEnabled());
        if (newSubtopic.isEmpty()) {
            testsupport::clickButton(form, "BtnKaydet");
        } else {
            // "Yeni" stores the typed page first; the dialog's subtopic box
            // then renames it, and the dialog's "Kaydet" stores the name.
            QVERIFY(inNewTopicDialog(s, [&](TFrmBaslik& dialog) {
                auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("DBEdit2"));
                QVERIFY(box);
                QCOMPARE(box->text(), subtopic);
                box->selectAll();
                QTest::keyClick(box, Qt::Key_Backspace);
                testsupport::typeText(box, newSubtopic);
                testsupport::idle();
                testsupport::clickButton(dialog, "BtnKaydet");
            }));
        }
        QCOMPARE(form.Table1->state(), data::TableState::Browse);
        QCOMPARE(allTexts(form), expected);
        const QString shown = newSubtopic.isEmpty() ? subtopic : newSubtopic;
        QCOMPARE(tree(form)->currentItem(), node(form, topic, shown));
        QCOMPARE(highlighted(form), topic + u'/' + shown);
        QVERIFY(s.storedPage(shown).contains("Ek "));
        testsupport::idle();
        QVERIFY(!form.DataSetPost1->isEnabled());
        // The next start shows a page that kept its names where the session
        // left it.
        if (!newSubtopic.isEmpty())
            return;
        s.form.reset();
        TForm1 again;
        QCOMPARE(allTexts(again), expected);
    }

    // Pages that another tool stored as TEXT in the Windows code page (not
    // UTF-8) are shown with their letters, and can be stored and deleted.
    void pagesStoredAsCodePageText() {
        BookScene s(BookScene::Later{});
        s.makeBook(fixturePages());
        {
            data::SqliteDb db;
            QCOMPARE(db.open(s.ws.bookPath()), 0);
            db.key(bookPassword.toUtf8());
            data::SqliteStatement set(
                db, "UPDATE Sarmalkent SET Aciklama = CAST(? AS TEXT) WHERE rowid IN (1, 2)");
            set.bind(1, QByteArray("{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0 "
                                   "Arial;}}\\f0 Ka\xFE\xFDk \x80\\par\n}"));
            set.step();
        }
        s.openWindow();
        TForm1& form = s.window();
        QCOMPARE(editor(form)->toPlainText().trimmed(), QStringLiteral("Kaşık €"));
        testsupport::typeInPage(form, "Ek ");
        testsupport::idle();
        testsupport::clickButton(form, "BtnKaydet");
        QCOMPARE(form.Table1->state(), data::TableState::Browse);
        QVERIFY(s.storedPage("Başlarken").contains("Ek "));

        choose(s, "Giriş", "Kurulum");
        QCOMPARE(editor(form)->toPlainText().trimmed(), QStringLiteral("Kaşık €"));
        platform::setNextAnswer(platform::mbYes);
        testsupport::clickButton(form, "BtnSil");
        QCOMPARE(s.storedPage("Kurulum"), QByteArray("<missing>"));
        QCOMPARE(form.Table1->recordCount(), 3);
        // Only the delete question was asked; no error.
        QCOMPARE(platform::shownMessages().size(), 1);
    }

    void choosingAnotherPageStoresTheEditedOne() {
        BookScene s(fixturePages());
        TForm1& form = s.window();
        testsupport::typeInPage(form, "Once ");
        choose(s, "Biçim", "Kalın");
        // The edited page is stored, and the chosen node is selected and shown.
        QVERIFY(s.storedPage("Başlarken").contains("Once "));
        QCOMPARE(tree(form)->currentItem(), node(form, "Biçim", "Kalın"));
        QCOMPARE(form.Table1->fieldText("Altkonu"), QStringLiteral("Kalın"));
        QVERIFY(editor(form)->toPlainText().contains("uc"));
        QCOMPARE(childTexts(node(form, "Giriş")), (QStringList{"Başlarken", "Kurulum"}));
        QVERIFY(form.DataSource1->enabled());
    }

    void typedTextSurvivesChoosingATopic() {
        BookScene s(fixturePages());
        TForm1& form = s.window();
        testsupport::typeInPage(form, "Sakla ");
        choose(s, "Biçim");
        QCOMPARE(form.Table1->state(), data::TableState::Edit);
        platform::setNextAnswer(platform::mbYes);
        QVERIFY(form.close());
        QVERIFY(s.storedPage("Başlarken").contains("Sakla "));
    }

    // Choosing a page whose piece of the file is damaged reports it in the
    // usual error box; the editor shows nothing of it (nor of the page
    // before) and takes no typing, so nothing can be stored in its place.
    // The counter follows the choice, and the other pages show as before.
    void damagedPageShowsNothingAndStoresNothing() {
        Workspace ws(bookPassword);
        // Three pages: the big one added then fits beside them, and its
        // pieces are the file's last pages.
        ws.makeBook(fixturePages().mid(0, 3));
        // Not the last record, on which the first fill ends: the last one
        // gets a higher rowid first.
        {
            data::SqliteDb db;
            QCOMPARE(db.open(ws.bookPath()), 0);
            db.key(bookPassword.toUtf8());
            db.exec("UPDATE Sarmalkent SET rowid = 10 WHERE rowid = 3");
        }
        testsupport::appendPage(ws.bookPath(), bookPassword,
                                {"Ek", "Büyük", testsupport::bigPage()}, 5);
        const QList<QByteArray> pages = testsupport::decipheredPages(ws.bookPath(), bookPassword);
        QVERIFY(!pages.isEmpty() && pages.last().contains(testsupport::bigPageTail()));
        testsupport::damageLastPage(ws.bookPath(), testsupport::Damage::Zeroed);
        QFile file(ws.bookPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();

        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(editor(form)->toPlainText().contains("bir"));
        QVERIFY(platform::shownMessages().isEmpty());
        testsupport::clickNode(form, node(form, "Ek", "Büyük"));
        QCOMPARE(highlighted(form), QStringLiteral("Ek/Büyük"));
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY2(platform::shownMessages().last().text.contains("Kitap dosyası bozuk"),
                 qPrintable(platform::shownMessages().last().text));
        QCOMPARE(editor(form)->toPlainText(), QString());
        QVERIFY(editor(form)->QTextEdit::isReadOnly());
        QCOMPARE(panel(form, 1), QStringLiteral("3"));

        QTest::keyClicks(editor(form), "Yeni");
        QCOMPARE(editor(form)->toPlainText(), QString());
        QCOMPARE(form.Table1->state(), data::TableState::Browse);
        testsupport::idle();
        QVERIFY(!form.DataSetPost1->isEnabled());

        testsupport::clickNode(form, node(form, "Biçim", "Kalın"));
        QCOMPARE(highlighted(form), QStringLiteral("Biçim/Kalın"));
        QVERIFY(editor(form)->toPlainText().contains("uc"));
        QVERIFY(!editor(form)->QTextEdit::isReadOnly());
        QVERIFY(form.close());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll() == before, true);
    }

    // A new record started in the new topic dialog shows as -1 until it is
    // stored or given up.
    void insertingShowsMinusOne() {
        BookScene s(fixturePages());
        TForm1& form = s.window();
        QStringList during;
        QVERIFY(inNewTopicDialog(s, [&](TFrmBaslik& dialog) {
            testsupport::clickButton(dialog, "BtnYeni1");
            during << panel(form, 1) << panel(form, 0);
        }));
        QCOMPARE(during, (QStringList{"-1", "  Toplam 4 konu - Gösterilen  -1."}));
        QCOMPARE(panel(form, 1), QStringLiteral("1"));
        QCOMPARE(form.Table1->recordCount(), 4);
    }

    void emptyBookLeavesTheCounterEmpty() {
        BookScene s(QList<Page>(), BookScene::Show::Hidden);
        TForm1& form = s.window();
        QCOMPARE(tree(form)->topLevelItemCount(), 0);
        QCOMPARE(panel(form, 0), QString());
        // No page: nothing to edit until "Yeni" makes one.
        QVERIFY(!form.DataSource1->enabled());
        s.showWindow();
        QString during;
        QVERIFY(inNewTopicDialog(s, [&](TFrmBaslik& dialog) {
            testsupport::clickButton(dialog, "BtnYeni1");
            during = panel(form, 0);
        }));
        QCOMPARE(during, QStringLiteral("  Toplam 0 konu - Gösterilen  -1."));
    }

    void bookThatDoesNotOpen_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << "missing"
                                 << "bulunamadı";
        QTest::newRow("wrong password") << "wrong"
                                        << "şifresi yanlış";
        QTest::newRow("not a book") << "text"
                                    << "bir kitap dosyası değil";
    }
    void bookThatDoesNotOpen() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        Workspace ws(kind == "wrong" ? QStringLiteral("başka") : bookPassword);
        if (kind == "wrong") {
            testsupport::makeBook(ws.bookPath(), bookPassword, fixturePages());
        } else if (kind == "text") {
            QFile file(ws.bookPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Standard Jet DB değil, düz metin\n");
        }
        TForm1 form;
        QCOMPARE(platform::shownMessages().size(), 1);
        const platform::ShownMessage& box = platform::shownMessages().first();
        QVERIFY(box.type == platform::MsgDlgType::Error);
        QCOMPARE(box.caption, QStringLiteral("Sarmalkent 2.3"));
        QVERIFY2(box.text.contains(expected), qPrintable(box.text));
        QVERIFY2(box.text.contains("Data.mdb"), qPrintable(box.text));
        QCOMPARE(tree(form)->topLevelItemCount(), 0);
        QVERIFY(!form.Table1->active());
        testsupport::idle();
        QVERIFY(!form.DataSetEdit1->isEnabled());
        QVERIFY(!form.DataSetPost1->isEnabled());
        QVERIFY(form.close());
    }
};

SK_TEST_MAIN(TestKitapBook)
#include "test_kitap_book.moc"
