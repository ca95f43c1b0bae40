// The topic tree driven as a user drives it, with real mouse clicks on the
// nodes and real key presses, while a page is being edited: the program must
// stay alive, the highlighted node must be the page shown, the tree must not
// jump, and every typed text must be stored.

#include "app/kitap.h"
#include "book/topictree.h"
#include "bound/dbrichedit.h"
#include "data/booktable.h"
#include "data/datasource.h"
#include "guifixture.h"
#include "platform/messagedlg.h"

#include <QAction>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <functional>

using testsupport::bookPassword;
using testsupport::clickArrow;
using testsupport::clickNode;
using testsupport::editor;
using testsupport::highlighted;
using testsupport::node;
using testsupport::Page;
using testsupport::panel;
using testsupport::pathOf;
using testsupport::tree;
using testsupport::treeLines;
using testsupport::Workspace;

namespace {

using Pair = testsupport::NamePair;

QList<Page> fixturePages() {
    return {{"Giriş", "Hoş Geldiniz", testsupport::rtfPage("bir")},
            {"Giriş", "Programın Açılışı", testsupport::rtfPage("iki")},
            {"Giriş", "Ana Pencere", testsupport::rtfPage("uc")},
            {"Biçim", "Kalın", testsupport::rtfPage("dort")},
            {"Tek", "Yalnız", testsupport::rtfPage("bes")}};
}

void key(TForm1& form, Qt::Key k) {
    QTest::keyClick(tree(form), k);
}

// Every invariant of the window after a step of a user path: one node is
// highlighted and it is the current one; a page node shows its own page and
// is the table's record; a topic node leaves nothing to edit.
void checkConsistent(TForm1& form, const QString& step) {
    QTreeWidgetItem* current = tree(form)->currentItem();
    QVERIFY2(current, qPrintable(step));
    QCOMPARE(highlighted(form), pathOf(current));
    const QVariant data = current->data(0, Qt::UserRole);
    QVERIFY2(form.DataSource1->enabled() == data.isValid(), qPrintable(step));
    if (data.isValid()) {
        QCOMPARE(form.Table1->bookmark(), data.toLongLong());
        QCOMPARE(form.Table1->fieldText("Altkonu"), current->text(0));
        QCOMPARE(panel(form, 1), QString::number(form.Table1->recNo()));
    }
}

// Renames a node in place as a person does: selects it, F2, types the new
// caption over the old one, Enter. Enter commits from the event loop, and the
// tree hands the name on from there too: two rounds of posted events.
// Selects a node with a click. A click on the node already selected would
// start renaming it after the double-click time: that node is left alone.
void chooseNode(TForm1& form, QTreeWidgetItem* item) {
    if (tree(form)->currentItem() != item)
        clickNode(form, item);
}

void renameInPlace(TForm1& form, QTreeWidgetItem* item, const QString& text) {
    chooseNode(form, item);
    tree(form)->setFocus();
    QTest::keyClick(tree(form), Qt::Key_F2);
    auto* box = tree(form)->viewport()->findChild<QLineEdit*>();
    QVERIFY(box);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    testsupport::typeText(box, text);
    QTest::keyClick(box, Qt::Key_Return);
    for (int round = 0; round < 2; ++round)
        QCoreApplication::processEvents();
}

// The window shown, with room for every node of the small fixture.
struct Shown : testsupport::BookScene {
    explicit Shown(const QList<Page>& pages) : BookScene(Later{}) {
        makeBook(pages);
        openWindow(Show::Exposed, QSize(900, 600));
    }
};

} // namespace

class TestTreeUserPath : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    // Type in a page, click its topic, then come back to the page with a
    // click or with Down: the page is stored, and its node (deleted and made
    // again by the tree update) is the one selected. A topic's only page,
    // once stored, keeps its topic node in its place.
    void editClickTheTopicComeBack_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("click the page shown at start") << "Giriş"
                                                       << "Hoş Geldiniz"
                                                       << "Yazdim " << false;
        QTest::newRow("Down to the page shown at start") << "Giriş"
                                                         << "Hoş Geldiniz"
                                                         << "Tuslar " << true;
        QTest::newRow("Down to a topic's only page") << "Tek"
                                                     << "Yalnız"
                                                     << "Tek sayfa " << true;
    }
    void editClickTheTopicComeBack() {
        QFETCH(QString, topic);
        QFETCH(QString, page);
        QFETCH(QString, text);
        QFETCH(bool, byKey);
        Shown s(fixturePages());
        TForm1& form = *s.form;
        chooseNode(form, node(form, topic, page));
        testsupport::typeInPage(form, text);
        clickNode(form, node(form, topic));
        QCOMPARE(highlighted(form), topic);
        QVERIFY(!form.DataSource1->enabled());
        if (byKey)
            key(form, Qt::Key_Down);
        else
            clickNode(form, node(form, topic, page));
        const QString path = topic + u'/' + page;
        QCOMPARE(pathOf(tree(form)->currentItem()), path);
        QCOMPARE(highlighted(form), path);
        QCOMPARE(form.Table1->fieldText("Altkonu"), page);
        QVERIFY(form.DataSource1->enabled());
        QVERIFY(editor(form)->toPlainText().contains(text));
        QCOMPARE(form.Table1->state(), data::TableState::Browse);
        QVERIFY(s.storedPage(page).contains(text.toLatin1()));
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // Collapse the topic of the edited page with its arrow, then Down, Up,
    // Right, Down.
    void collapsedTopicThenArrowKeys() {
        Shown s(fixturePages());
        TForm1& form = *s.form;
        testsupport::typeInPage(form, "Kapali ");
        clickArrow(form, node(form, "Giriş"));
        QVERIFY(!node(form, "Giriş")->isExpanded());
        tree(form)->setFocus();
        for (Qt::Key k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Down})
            key(form, k);
        // Collapsing moved the current node up to the topic: Down reaches
        // the next topic, Up comes back, Right opens the topic again and
        // Down reaches its first page, the edited one.
        QCOMPARE(pathOf(tree(form)->currentItem()), QStringLiteral("Giriş/Hoş Geldiniz"));
        checkConsistent(form, "after the arrow keys");
        QVERIFY(node(form, "Giriş")->isExpanded());
        QVERIFY(editor(form)->toPlainText().contains("Kapali "));
        QVERIFY(s.storedPage("Hoş Geldiniz").contains("Kapali "));
    }

    // Type in the first page, click the second: the second is shown and
    // highlighted, the first one stored.
    void clickAnotherPageWhileEditing() {
        Shown s(fixturePages());
        TForm1& form = *s.form;
        testsupport::typeInPage(form, "Ilk ");
        QTreeWidgetItem* chosen = node(form, "Giriş", "Programın Açılışı");
        clickNode(form, chosen);
        QCOMPARE(pathOf(tree(form)->currentItem()), QStringLiteral("Giriş/Programın Açılışı"));
        QCOMPARE(highlighted(form), QStringLiteral("Giriş/Programın Açılışı"));
        QCOMPARE(panel(form, 1), QStringLiteral("2"));
        QVERIFY(editor(form)->toPlainText().contains("iki"));
        QVERIFY(s.storedPage("Hoş Geldiniz").contains("Ilk "));
        // The stored page kept its place under its topic.
        QCOMPARE(node(form, "Giriş")->child(0)->text(0), QStringLiteral("Hoş Geldiniz"));
    }

    // A long topic: the tree keeps its place and the clicked page stays
    // under the mouse and highlighted.
    void longTopicDoesNotJump() {
        QList<Page> pages;
        for (int i = 0; i < 400; ++i)
            pages.append({"Uzun", QStringLiteral("Sayfa %1").arg(i, 3, 10, QLatin1Char('0')),
                          testsupport::rtfPage(QStringLiteral("metin %1").arg(i))});
        Shown s(pages);
        TForm1& form = *s.form;
        testsupport::typeInPage(form, "Degisti ");
        QScrollBar* bar = tree(form)->verticalScrollBar();
        QVERIFY(bar->maximum() > 100);
        bar->setValue(150);
        QTreeWidgetItem* chosen = tree(form)->itemAt(QPoint(20, 40));
        QVERIFY(chosen);
        const QString chosenText = chosen->text(0);
        const QPoint at = tree(form)->visualItemRect(chosen).center();
        QTest::mouseClick(tree(form)->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(tree(form)->currentItem()->text(0), chosenText);
        QCOMPARE(highlighted(form), QStringLiteral("Uzun/") + chosenText);
        QVERIFY(qAbs(bar->value() - 150) <= 1);
        QCOMPARE(tree(form)->itemAt(at), tree(form)->currentItem());
        QCOMPARE(form.Table1->fieldText("Altkonu"), chosenText);
        QVERIFY(s.storedPage("Sayfa 000").contains("Degisti "));
    }

    // Storing the edited page fails (another program changed it): the error
    // is reported, the edited page stays shown and pending, and its node is
    // the one highlighted, not the node that was clicked.
    void failedStoreKeepsTheEditedPageSelected() {
        Shown s(fixturePages());
        TForm1& form = *s.form;
        testsupport::typeInPage(form, "Cakisma ");
        {
            data::BookTable other;
            other.setFileName(s.ws.bookPath());
            other.setPassword(bookPassword);
            other.open();
            other.edit();
            other.setFieldValue("Aciklama", testsupport::rtfPage("baskasi"));
            other.post();
        }
        clickNode(form, node(form, "Biçim", "Kalın"));
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages().first().text.contains("başka bir program"));
        QCOMPARE(form.Table1->state(), data::TableState::Edit);
        QCOMPARE(pathOf(tree(form)->currentItem()), QStringLiteral("Giriş/Hoş Geldiniz"));
        QCOMPARE(highlighted(form), QStringLiteral("Giriş/Hoş Geldiniz"));
        QVERIFY(form.DataSource1->enabled());
        QVERIFY(editor(form)->toPlainText().contains("Cakisma "));
    }

    // Clicking the empty area below the nodes keeps the highlight on the page
    // that stays shown.
    void clickBelowTheNodesKeepsTheHighlight() {
        Shown s(fixturePages());
        TForm1& form = *s.form;
        clickNode(form, node(form, "Biçim", "Kalın"));
        const QPoint below(20, tree(form)->viewport()->height() - 5);
        QVERIFY(!tree(form)->itemAt(below));
        QTest::mouseClick(tree(form)->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(highlighted(form), QStringLiteral("Biçim/Kalın"));
        QCOMPARE(form.Table1->fieldText("Altkonu"), QStringLiteral("Kalın"));
        QVERIFY(form.DataSource1->enabled());
    }

    // A whole walk by mouse and keyboard while editing; after every step the
    // window is consistent, and at the end every typed text is stored.
    void walkWhileEditing() {
        Shown s(fixturePages());
        TForm1& form = *s.form;
        QMap<QString, QStringList> typed;
        int mark = 0;
        const auto typeHere = [&] {
            QTreeWidgetItem* current = tree(form)->currentItem();
            if (!current || !current->data(0, Qt::UserRole).isValid())
                return;
            const QString text = QStringLiteral("Yurume%1 ").arg(++mark);
            testsupport::typeInPage(form, text);
            typed[current->text(0)] << text.trimmed();
        };
        const QScrollBar* bar = tree(form)->verticalScrollBar();
        // Each step with the node it must leave current and highlighted.
        const auto step = [&](const QString& name, const QString& expected,
                              const std::function<void()>& action) {
            const int scroll = bar->value();
            action();
            checkConsistent(form, name);
            QVERIFY2(pathOf(tree(form)->currentItem()) == expected,
                     qPrintable(name + ": " + pathOf(tree(form)->currentItem())));
            QVERIFY2(qAbs(bar->value() - scroll) <= 1, qPrintable(name));
        };

        const QString first = QStringLiteral("Giriş/Hoş Geldiniz");
        step("click a page", first, [&] { clickNode(form, node(form, "Giriş", "Hoş Geldiniz")); });
        typeHere();
        step("click its topic", "Giriş", [&] { clickNode(form, node(form, "Giriş")); });
        step("click the page again", first,
             [&] { clickNode(form, node(form, "Giriş", "Hoş Geldiniz")); });
        typeHere();
        step("click the topic again", "Giriş", [&] { clickNode(form, node(form, "Giriş")); });
        step("Down from the topic", first, [&] { key(form, Qt::Key_Down); });
        typeHere();
        step("click another page", "Biçim/Kalın",
             [&] { clickNode(form, node(form, "Biçim", "Kalın")); });
        typeHere();
        const std::pair<Qt::Key, const char*> keys[] = {{Qt::Key_Up, "Biçim"},
                                                        {Qt::Key_Up, "Giriş/Ana Pencere"},
                                                        {Qt::Key_Down, "Biçim"},
                                                        {Qt::Key_Down, "Biçim/Kalın"},
                                                        {Qt::Key_Down, "Tek"}};
        for (const auto& [k, expected] : keys) {
            step(QStringLiteral("arrow key %1").arg(int(k)), QString::fromUtf8(expected),
                 [&] { key(form, k); });
            typeHere();
            tree(form)->setFocus();
        }
        step("collapse", "Tek", [&] { clickArrow(form, node(form, "Giriş")); });
        step("expand", "Tek", [&] { clickArrow(form, node(form, "Giriş")); });
        step("click the first page", first,
             [&] { clickNode(form, node(form, "Giriş", "Hoş Geldiniz")); });
        typeHere();
        {
            testsupport::BoxDismisser dismisser(true);
            QTest::keyClick(editor(form), Qt::Key_Escape);
        }
        QVERIFY(form.isVisible());
        checkConsistent(form, "Esc on the close question");
        platform::setNextAnswer(platform::mbYes);
        QVERIFY(form.close());
        for (auto it = typed.cbegin(); it != typed.cend(); ++it)
            for (const QString& text : it.value())
                QVERIFY2(s.storedPage(it.key()).contains(text.toLatin1()),
                         qPrintable(it.key() + ": " + text));
        QCOMPARE(mark, 7);
        // No error on the way: the only message is the closing's question.
        QVERIFY(!platform::shownMessages().isEmpty());
        for (const platform::ShownMessage& m : platform::shownMessages())
            QCOMPARE(m.text, QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"));
    }

    // A caption edited in place is stored, through the checks of the new
    // topic dialog: a subtopic renames its page, a topic every page of it
    // (a topic given another topic's name joins it). A refused name is
    // reported and the old caption is shown again; nothing is stored.
    void renamingInTheTree_data() {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("subtopic");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<Pair>>("stored");
        QTest::addColumn<QStringList>("lines");
        const QList<Pair> asMade = {{"Giriş", "Hoş Geldiniz"},
                                    {"Giriş", "Ana Pencere"},
                                    {"Biçim", "Kalın"},
                                    {"Tek", "Yalnız"},
                                    {"Ek", "Kalın"}};
        const QStringList linesAsMade = {"Giriş",
                                         "Giriş/Hoş Geldiniz",
                                         "Giriş/Ana Pencere",
                                         "Biçim",
                                         "Biçim/Kalın",
                                         "Tek",
                                         "Tek/Yalnız",
                                         "Ek",
                                         "Ek/Kalın"};
        const QString empty = QStringLiteral("Konu ve Alt Konu bölümleri boş olamaz !");
        const QString duplicate =
            QStringLiteral("Bu konu altında aynı adlı bir alt konu zaten var.");
        QTest::newRow("subtopic") << "Giriş"
                                  << "Hoş Geldiniz"
                                  << "Önsöz" << QString()
                                  << QList<Pair>{{"Giriş", "Önsöz"},
                                                 {"Giriş", "Ana Pencere"},
                                                 {"Biçim", "Kalın"},
                                                 {"Tek", "Yalnız"},
                                                 {"Ek", "Kalın"}}
                                  << QStringList{"Giriş",       "Giriş/Ana Pencere",
                                                 "Giriş/Önsöz", "Biçim",
                                                 "Biçim/Kalın", "Tek",
                                                 "Tek/Yalnız",  "Ek",
                                                 "Ek/Kalın"};
        QTest::newRow("topic") << "Giriş" << QString() << "Başlangıç" << QString()
                               << QList<Pair>{{"Başlangıç", "Hoş Geldiniz"},
                                              {"Başlangıç", "Ana Pencere"},
                                              {"Biçim", "Kalın"},
                                              {"Tek", "Yalnız"},
                                              {"Ek", "Kalın"}}
                               << QStringList{"Başlangıç",
                                              "Başlangıç/Hoş Geldiniz",
                                              "Başlangıç/Ana Pencere",
                                              "Biçim",
                                              "Biçim/Kalın",
                                              "Tek",
                                              "Tek/Yalnız",
                                              "Ek",
                                              "Ek/Kalın"};
        QTest::newRow("topic into another") << "Tek" << QString() << "Biçim" << QString()
                                            << QList<Pair>{{"Giriş", "Hoş Geldiniz"},
                                                           {"Giriş", "Ana Pencere"},
                                                           {"Biçim", "Kalın"},
                                                           {"Biçim", "Yalnız"},
                                                           {"Ek", "Kalın"}}
                                            << QStringList{"Giriş",
                                                           "Giriş/Hoş Geldiniz",
                                                           "Giriş/Ana Pencere",
                                                           "Biçim",
                                                           "Biçim/Kalın",
                                                           "Biçim/Yalnız",
                                                           "Ek",
                                                           "Ek/Kalın"};
        QTest::newRow("empty subtopic")
            << "Giriş"
            << "Hoş Geldiniz" << QString() << empty << asMade << linesAsMade;
        QTest::newRow("blank subtopic") << "Giriş"
                                        << "Hoş Geldiniz"
                                        << "   " << empty << asMade << linesAsMade;
        QTest::newRow("blank topic")
            << "Tek" << QString() << "  " << empty << asMade << linesAsMade;
        QTest::newRow("another page's subtopic")
            << "Giriş"
            << "Hoş Geldiniz"
            << "Ana Pencere" << duplicate << asMade << linesAsMade;
        QTest::newRow("into a topic with the same subtopic")
            << "Ek" << QString() << "Biçim" << duplicate << asMade << linesAsMade;
    }
    void renamingInTheTree() {
        QFETCH(QString, topic);
        QFETCH(QString, subtopic);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(QList<Pair>, stored);
        QFETCH(QStringList, lines);
        Shown s({{"Giriş", "Hoş Geldiniz", testsupport::rtfPage("bir")},
                 {"Giriş", "Ana Pencere", testsupport::rtfPage("iki")},
                 {"Biçim", "Kalın", testsupport::rtfPage("uc")},
                 {"Tek", "Yalnız", testsupport::rtfPage("dort")},
                 {"Ek", "Kalın", testsupport::rtfPage("bes")}});
        TForm1& form = *s.form;
        form.SetReadOnly(false);
        // A page being typed in is stored with its new name.
        if (!subtopic.isEmpty()) {
            chooseNode(form, node(form, topic, subtopic));
            testsupport::typeInPage(form, "Yazdim ");
        }
        renameInPlace(form, node(form, topic, subtopic), text);

        if (message.isEmpty()) {
            QVERIFY(platform::shownMessages().isEmpty());
        } else {
            QCOMPARE(platform::shownMessages().size(), 1);
            QCOMPARE(platform::shownMessages().first().text, message);
        }
        QCOMPARE(s.storedPairs(), stored);
        QCOMPARE(treeLines(form), lines);
        QVERIFY(!tree(form)->viewport()->findChild<QLineEdit*>());
        // The renamed node, or the one that kept its name, stays selected.
        const QString selected = message.isEmpty()
                                     ? (subtopic.isEmpty() ? text : topic + u'/' + text)
                                     : (subtopic.isEmpty() ? topic : topic + u'/' + subtopic);
        QCOMPARE(pathOf(tree(form)->currentItem()), selected);
        if (!subtopic.isEmpty()) {
            checkConsistent(form, "after renaming");
            const QString page = message.isEmpty() ? text : subtopic;
            QCOMPARE(s.storedPage(page).contains("Yazdim "), message.isEmpty());
            QCOMPARE(form.Table1->state(),
                     message.isEmpty() ? data::TableState::Browse : data::TableState::Edit);
        }
    }

    // With no page in the book there is nothing to edit: the editor is
    // read-only, "Düzenle" and "Kaydet" are off, typing stores nothing.
    void anEmptyBookHasNothingToEdit() {
        Shown s({});
        TForm1& form = *s.form;
        platform::Application::instance()->doIdle();
        QVERIFY(editor(form)->QTextEdit::isReadOnly());
        QVERIFY(!form.findChild<QAction*>("DataSetEdit1")->isEnabled());
        QVERIFY(!form.findChild<QAction*>("DataSetPost1")->isEnabled());
        testsupport::typeInPage(form, "Kayip");
        QCOMPARE(form.Table1->state(), data::TableState::Browse);
        QVERIFY(form.close());
        QCOMPARE(form.Table1->recordCount(), 0);
    }

    // After deleting the last page the same holds.
    void deletingTheLastPageLeavesNothingToEdit() {
        Shown s({{"Tek", "Yalnız", testsupport::rtfPage("bes")}});
        TForm1& form = *s.form;
        platform::setNextAnswer(platform::mbYes);
        QTest::mouseClick(form.findChild<QToolButton*>("BtnSil"), Qt::LeftButton);
        QCOMPARE(form.Table1->recordCount(), 0);
        platform::Application::instance()->doIdle();
        QVERIFY(editor(form)->QTextEdit::isReadOnly());
        QVERIFY(!form.findChild<QAction*>("DataSetEdit1")->isEnabled());
        testsupport::typeInPage(form, "Kayip");
        QCOMPARE(form.Table1->state(), data::TableState::Browse);
        QVERIFY(form.close());
    }

    // "Sil" with the book closed reports it and asks nothing.
    void deleteWithTheBookClosedReportsFirst() {
        Workspace ws(bookPassword);
        TForm1 form;
        form.show();
        QVERIFY(!form.Table1->active());
        platform::clearShownMessages();
        QTest::mouseClick(form.findChild<QToolButton*>("BtnSil"), Qt::LeftButton);
        QCOMPARE(platform::shownMessages().size(), 1);
        QVERIFY(platform::shownMessages().first().text.startsWith("Kitap açık değil"));
    }
};

SK_TEST_MAIN(TestTreeUserPath)
#include "test_tree_userpath.moc"
