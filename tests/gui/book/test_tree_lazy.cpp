// A big book's tree is filled lazily: only topic nodes at first, a topic's
// subtopic nodes when it is opened or one of them is looked up. A topic not
// opened yet must answer finds, additions, deletions and bookmark look-ups
// as a made one does, and open by mouse and keyboard like any other.

#include "app/kitap.h"
#include "book/topictree.h"
#include "book/treefunc.h"
#include "data/booktable.h"
#include "data/datasource.h"
#include "guifixture.h"

#include <functional>
#include <tuple>

using testsupport::Page;

namespace {

// Every book counts as big while a test runs.
struct AllBooksLazy {
    qsizetype old = TopicTree::lazyFillFrom();
    AllBooksLazy() { TopicTree::setLazyFillFrom(0); }
    ~AllBooksLazy() { TopicTree::setLazyFillFrom(old); }
};

// A tree filled as at start-up with A[a1 a2] B[b1], bookmarks 1, 2, 3, and
// a second a1 under A (bookmark 9) that the tree does not show.
void fill(TopicTree& tree) {
    AllBooksLazy lazy;
    tree.beginFill(4);
    tree.fillPage("A", "a1", 1);
    tree.fillPage("A", "a2", 2);
    tree.fillPage("B", "b1", 3);
    tree.fillPage("A", "a1", 9);
    tree.endFill();
}

// The tree as text: "A[a1,a2] B[b1]"; a topic whose nodes are not made yet
// shows as "A{...}".
QString shape(TopicTree& tree) {
    QStringList tops;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree.topLevelItem(i);
        if (tree.hasListedChildren(top)) {
            tops << top->text(0) + "{...}";
            continue;
        }
        QStringList children;
        for (int j = 0; j < top->childCount(); ++j)
            children << top->child(j)->text(0) + ":" +
                            top->child(j)->data(0, Qt::UserRole).toString();
        tops << top->text(0) + "[" + children.join(",") + "]";
    }
    return tops.join(" ");
}

// Makes every topic's nodes, then the shape.
QString madeShape(TopicTree& tree) {
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        tree.makeChildren(tree.topLevelItem(i));
    return shape(tree);
}

QList<Page> fixturePages() {
    return {{"Giriş", "Hoş Geldiniz", testsupport::rtfPage("bir")},
            {"Giriş", "Ana Pencere", testsupport::rtfPage("iki")},
            {"Biçim", "Kalın", testsupport::rtfPage("uc")},
            {"Biçim", "İtalik", testsupport::rtfPage("dort")},
            {"Tek", "Yalnız", testsupport::rtfPage("bes")}};
}

// The main window on the fixture, shown, its tree filled lazily.
struct Shown : AllBooksLazy, testsupport::BookScene {
    explicit Shown(const QList<Page>& pages = fixturePages()) : BookScene(Later{}) {
        makeBook(pages);
        openWindow(Show::Exposed, QSize(900, 600));
    }
    QString current() const { return testsupport::pathOf(tree()->currentItem()); }
    QString shownPage() const {
        return form->DataSource1->enabled() ? form->Table1->fieldText("Altkonu") : QString();
    }
    void key(Qt::Key k) const { QTest::keyClick(tree(), k); }
    void type(const QString& text) const { testsupport::typeInPage(*form, text); }
};

} // namespace

class TestTreeLazy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { testsupport::clearDialogs(); }

    void fillListsSubtopicsAndKeepsFirstBookmark() {
        TopicTree tree;
        fill(tree);
        QCOMPARE(shape(tree), QStringLiteral("A{...} B{...}"));
        QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
        QCOMPARE(tree.topLevelItem(0)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
        // The second a1 is not reachable; the first keeps its bookmark.
        QCOMPARE(tree.nodeOf(9), nullptr);
        QCOMPARE(madeShape(tree), QStringLiteral("A[a1:1,a2:2] B[b1:3]"));
        QCOMPARE(tree.topLevelItem(0)->childIndicatorPolicy(),
                 QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }

    // Many pages in two interleaved topics, with repeated subtopic names
    // (the same name twice in a row, far apart, and the empty name): filled
    // lazily and opened, the tree is the one a whole fill makes, and a
    // repeated page's bookmark finds no node in either. Some rows give a
    // few pages bookmarks below those before them (rowids handed out again
    // once the highest was taken).
    void lazyFillMatchesWholeFill_data() {
        QTest::addColumn<QList<int>>("lowBookmarks");
        QTest::newRow("bookmarks ascending") << QList<int>{};
        QTest::newRow("one page out of order") << QList<int>{1501};
        QTest::newRow("out of order in both topics") << QList<int>{3, 1000, 1001, 2999};
        QTest::newRow("the first page highest") << QList<int>{0};
    }
    void lazyFillMatchesWholeFill() {
        QFETCH(QList<int>, lowBookmarks);
        QList<std::tuple<QString, QString, qint64>> pages;
        qint64 bookmark = 0;
        for (int i = 0; i < 3000; ++i) {
            const QString topic = i % 3 == 0 ? QStringLiteral("B") : QStringLiteral("A");
            if (lowBookmarks.contains(i)) {
                pages.append(
                    {topic, QString::number(i % 1000), i == 0 ? qint64(1000000) : -qint64(i)});
                continue;
            }
            pages.append({topic, QString::number(i % 1000), ++bookmark});
            if (i % 97 == 0)
                pages.append({topic, QString::number(i % 1000), ++bookmark});
            if (i % 500 == 0)
                pages.append({topic, QString(), ++bookmark});
        }
        const auto fillWith = [&](TopicTree& tree, qsizetype lazyFrom) {
            const qsizetype old = TopicTree::lazyFillFrom();
            TopicTree::setLazyFillFrom(lazyFrom);
            tree.beginFill(pages.size());
            for (const auto& [topic, subtopic, data] : pages)
                tree.fillPage(topic, subtopic, data);
            tree.endFill();
            TopicTree::setLazyFillFrom(old);
        };
        TopicTree whole;
        fillWith(whole, pages.size());
        TopicTree lazy;
        fillWith(lazy, 0);
        QCOMPARE(shape(lazy), QStringLiteral("B{...} A{...}"));
        for (const auto& [topic, subtopic, data] : pages)
            QCOMPARE(lazy.nodeOf(data) == nullptr, whole.nodeOf(data) == nullptr);
        QCOMPARE(madeShape(lazy), shape(whole));
    }

    void smallBooksAreFilledWhole() {
        TopicTree tree;
        tree.beginFill(TopicTree::lazyFillFrom());
        tree.fillPage("A", "a1", 1);
        tree.endFill();
        QCOMPARE(shape(tree), QStringLiteral("A[a1:1]"));
    }

    // Finds and bookmark look-ups make only the topic they reach.
    void lookUpsInATopicNotOpened() {
        TopicTree tree;
        fill(tree);
        QTreeWidgetItem* a = tree.topLevelItem(0);
        QCOMPARE(FindTreeChild(&tree, a, "zz"), nullptr);
        QCOMPARE(FindTreeChild(&tree, a, "A1"), nullptr);
        QCOMPARE(shape(tree), QStringLiteral("A{...} B{...}"));
        QTreeWidgetItem* b1 = tree.nodeOf(3);
        QVERIFY(b1);
        QCOMPARE(b1->text(0), QStringLiteral("b1"));
        QCOMPARE(b1->parent(), tree.topLevelItem(1));
        QCOMPARE(shape(tree), QStringLiteral("A{...} B[b1:3]"));
        QTreeWidgetItem* a2 = FindTreeChild(&tree, a, "a2");
        QCOMPARE(a2, a->child(1));
        QCOMPARE(tree.nodeOf(2), a2);
        QCOMPARE(tree.nodeOf(12345), nullptr);
    }

    // Bookmarks need not come in order: each still finds its own node, and
    // a deleted page's bookmark finds nothing.
    void bookmarksInAnyOrder() {
        TopicTree tree;
        {
            AllBooksLazy lazy;
            tree.beginFill(4);
            tree.fillPage("A", "a1", 5);
            tree.fillPage("A", "a2", 2);
            tree.fillPage("B", "b1", 7);
            tree.fillPage("B", "b2", 1);
            tree.endFill();
        }
        DeleteTreePath(&tree, {"A", "a2"}, 0);
        QCOMPARE(tree.nodeOf(2), nullptr);
        QCOMPARE(shape(tree), QStringLiteral("A{...} B{...}"));
        const QList<std::pair<qint64, QString>> expected = {{5, "a1"}, {7, "b1"}, {1, "b2"}};
        for (const auto& [bookmark, text] : expected) {
            QTreeWidgetItem* node = tree.nodeOf(bookmark);
            QVERIFY(node);
            QCOMPARE(node->text(0), text);
            QCOMPARE(tree.nodeOf(bookmark), node);
        }
        QCOMPARE(shape(tree), QStringLiteral("A[a1:5] B[b1:7,b2:1]"));
    }

    // What storing and deleting pages do to a topic not opened yet; "made"
    // tells whether the topic got its nodes (an addition returns a node).
    void changesInATopicNotOpened_data() {
        QTest::addColumn<std::function<void(TopicTree&)>>("change");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("made");
        using Change = std::function<void(TopicTree&)>;
        QTest::newRow("delete one of two") << Change([](TopicTree& t) {
            DeleteTreePath(&t, {"A", "a1"}, 0);
        }) << "A[a2:2] B[b1:3]"
                                           << "A{...} B{...}";
        QTest::newRow("delete the only one takes the topic") << Change([](TopicTree& t) {
            DeleteTreePath(&t, {"B", "b1"}, 0);
        }) << "A[a1:1,a2:2]"
                                                             << "A{...}";
        QTest::newRow("lowest 1 keeps the emptied topic") << Change([](TopicTree& t) {
            DeleteTreePath(&t, {"B", "b1"}, 1);
        }) << "A[a1:1,a2:2] B[]"
                                                          << "A{...} B[]";
        QTest::newRow("delete a subtopic not there") << Change([](TopicTree& t) {
            DeleteTreePath(&t, {"A", "zz"}, 0);
        }) << "A[a1:1,a2:2] B[b1:3]"
                                                     << "A{...} B{...}";
        QTest::newRow("delete the whole topic")
            << Change([](TopicTree& t) { DeleteTreePath(&t, {"A"}, 0); }) << "B[b1:3]"
            << "B{...}";
        QTest::newRow("add a new subtopic goes last") << Change([](TopicTree& t) {
            QTreeWidgetItem* made = AddTreePath(&t, {"A", "a3"}, 7);
            QCOMPARE(made, t.topLevelItem(0)->child(2));
        }) << "A[a1:1,a2:2,a3:7] B[b1:3]"
                                                      << "A[a1:1,a2:2,a3:7] B{...}";
        QTest::newRow("add an existing one keeps its bookmark") << Change([](TopicTree& t) {
            QTreeWidgetItem* found = AddTreePath(&t, {"A", "a1"}, 8);
            QCOMPARE(found, t.topLevelItem(0)->child(0));
        }) << "A[a1:1,a2:2] B[b1:3]"
                                                                << "A[a1:1,a2:2] B{...}";
        QTest::newRow("a stored page moves last") << Change([](TopicTree& t) {
            DeleteTreePath(&t, {"A", "a1"}, 0);
            AddTreePath(&t, {"A", "a1"}, 1);
        }) << "A[a2:2,a1:1] B[b1:3]"
                                                  << "A[a2:2,a1:1] B{...}";
        QTest::newRow("a page renamed into a topic not opened") << Change([](TopicTree& t) {
            t.makeChildren(t.topLevelItem(0));
            DeleteTreePath(&t, {"A", "a2"}, 0);
            AddTreePath(&t, {"B", "a2"}, 2);
        }) << "A[a1:1] B[b1:3,a2:2]"
                                                                << "A[a1:1] B[b1:3,a2:2]";
    }
    void changesInATopicNotOpened() {
        QFETCH(std::function<void(TopicTree&)>, change);
        QFETCH(QString, after);
        QFETCH(QString, made);
        TopicTree tree;
        fill(tree);
        change(tree);
        QCOMPARE(shape(tree), made);
        QCOMPARE(madeShape(tree), after);
        // Bookmarks of pages gone find nothing; those left find their node.
        for (qint64 bookmark : {1, 2, 3, 7}) {
            QTreeWidgetItem* node = tree.nodeOf(bookmark);
            QCOMPARE(bookmark != 9 && after.contains(QStringLiteral(":%1").arg(bookmark)),
                     node != nullptr);
            if (node)
                QCOMPARE(node->data(0, Qt::UserRole).toLongLong(), bookmark);
        }
    }

    // At start only the first topic gets its nodes; its first page is shown.
    void startMakesOnlyTheFirstTopic() {
        Shown s;
        QCOMPARE(s.current(), QStringLiteral("Giriş/Hoş Geldiniz"));
        QCOMPARE(s.shownPage(), QStringLiteral("Hoş Geldiniz"));
        QVERIFY(!s.tree()->hasListedChildren(s.tree()->topLevelItem(0)));
        QVERIFY(s.tree()->hasListedChildren(s.tree()->topLevelItem(1)));
        QVERIFY(s.tree()->hasListedChildren(s.tree()->topLevelItem(2)));
        QCOMPARE(s.tree()->topLevelItem(1)->childCount(), 0);
    }

    // The arrow of a topic not opened yet opens it; a click on a page in it
    // shows the page.
    void mouseArrowOpensATopic() {
        Shown s;
        QTreeWidgetItem* bicim = s.node("Biçim");
        s.clickArrow(bicim);
        bicim = s.node("Biçim");
        QVERIFY(bicim->isExpanded());
        QCOMPARE(bicim->childCount(), 2);
        QTreeWidgetItem* italik = bicim->child(1);
        QVERIFY(!s.tree()->visualItemRect(italik).isEmpty());
        s.clickNode(italik);
        QCOMPARE(s.current(), QStringLiteral("Biçim/İtalik"));
        QCOMPARE(s.shownPage(), QStringLiteral("İtalik"));
        // Closed and opened again with the arrow, it keeps its nodes.
        s.clickArrow(s.node("Biçim"));
        QVERIFY(!s.node("Biçim")->isExpanded());
        s.clickArrow(s.node("Biçim"));
        QCOMPARE(s.node("Biçim")->childCount(), 2);
    }

    // By keyboard: Down passes over a closed topic, Right opens it, Down
    // goes into it, Left goes back to the topic and closes it.
    void keyboardOpensATopic() {
        Shown s;
        s.clickNode(s.node("Biçim"));
        QCOMPARE(s.current(), QStringLiteral("Biçim"));
        s.key(Qt::Key_Down);
        QCOMPARE(s.current(), QStringLiteral("Tek"));
        s.key(Qt::Key_Up);
        s.key(Qt::Key_Right);
        QVERIFY(s.node("Biçim")->isExpanded());
        QCOMPARE(s.node("Biçim")->childCount(), 2);
        s.key(Qt::Key_Down);
        QCOMPARE(s.current(), QStringLiteral("Biçim/Kalın"));
        QCOMPARE(s.shownPage(), QStringLiteral("Kalın"));
        s.key(Qt::Key_Down);
        QCOMPARE(s.current(), QStringLiteral("Biçim/İtalik"));
        QCOMPARE(s.shownPage(), QStringLiteral("İtalik"));
        s.key(Qt::Key_Left);
        QCOMPARE(s.current(), QStringLiteral("Biçim"));
        s.key(Qt::Key_Left);
        QVERIFY(!s.node("Biçim")->isExpanded());
        // Right twice on a topic not opened: opened, then its first page.
        s.key(Qt::Key_Down);
        QCOMPARE(s.current(), QStringLiteral("Tek"));
        s.key(Qt::Key_Right);
        s.key(Qt::Key_Right);
        QCOMPARE(s.current(), QStringLiteral("Tek/Yalnız"));
        QCOMPARE(s.shownPage(), QStringLiteral("Yalnız"));
    }

    // Editing a page, the user opens another topic and clicks a page in it:
    // the edited page is stored and keeps its place in its topic, the
    // clicked page is shown and selected.
    void clickIntoATopicNotOpenedWhileEditing() {
        Shown s;
        s.type("Degisti ");
        s.clickArrow(s.node("Tek"));
        QTreeWidgetItem* yalniz = s.node("Tek")->child(0);
        s.clickNode(yalniz);
        QCOMPARE(s.current(), QStringLiteral("Tek/Yalnız"));
        QCOMPARE(s.shownPage(), QStringLiteral("Yalnız"));
        QCOMPARE(s.form->Table1->state(), data::TableState::Browse);
        QTreeWidgetItem* giris = s.node("Giriş");
        QCOMPARE(giris->child(0)->text(0), QStringLiteral("Hoş Geldiniz"));
        QCOMPARE(s.tree()->selectedItems().size(), 1);
        QVERIFY(platform::shownMessages().isEmpty());
    }

    // A stored page whose topic was changed to one not opened yet moves last
    // under that topic and is selected.
    void storeIntoATopicNotOpened() {
        Shown s;
        data::BookTable* table = s.form->Table1;
        table->edit();
        table->setFieldValue("Konu", "Biçim");
        table->post();
        QCOMPARE(s.current(), QStringLiteral("Biçim/Hoş Geldiniz"));
        QTreeWidgetItem* bicim = s.node("Biçim");
        QCOMPARE(bicim->childCount(), 3);
        QCOMPARE(bicim->child(2)->text(0), QStringLiteral("Hoş Geldiniz"));
        QCOMPARE(s.node("Giriş")->childCount(), 1);
        QVERIFY(s.tree()->hasListedChildren(s.node("Tek")));
    }

    // Going to a page of a topic not opened (as finding a text does) finds
    // its node by bookmark.
    void goingToAPageOfATopicNotOpened() {
        Shown s;
        data::BookTable* table = s.form->Table1;
        const data::Bookmark yalniz = table->find("Tek", "Yalnız");
        QVERIFY(yalniz);
        QTreeWidgetItem* node = s.tree()->nodeOf(yalniz);
        QVERIFY(node);
        QCOMPARE(node->text(0), QStringLiteral("Yalnız"));
        QVERIFY(!s.tree()->hasListedChildren(s.node("Tek")));
        QVERIFY(s.tree()->hasListedChildren(s.node("Biçim")));
    }
};

SK_TEST_MAIN(TestTreeLazy)
#include "test_tree_lazy.moc"
