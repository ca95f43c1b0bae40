// The tree path functions: exact matching, reuse of nodes, order of new
// nodes, pruning, and look-ups after a caption was edited in place.

#include "book/topictree.h"
#include "book/treefunc.h"
#include "testsupport.h"

namespace {

// The tree as text: "A[a1,a2] B[]".
QString shape(TopicTree& tree) {
    QStringList tops;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree.topLevelItem(i);
        QStringList children;
        // A topic without children still prints its brackets, so an emptied topic "B[]" can be
        // told from a topic that is gone.
        for (int j = 0; j < top->childCount(); ++j)
            children << top->child(j)->text(0);
        tops << top->text(0) + "[" + children.join(",") + "]";
    }
    return tops.join(" ");
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the rows for the slot of
// the same name. Q_OBJECT in a .cpp file is why the .moc file is included at the end.
class TestTreeFunc : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The third call finds A again although B was added in between, so a2 lands beside a1 and no
    // second A appears.
    void addReusesNodesAndAppendsNewOnes() {
        TopicTree tree;
        QTreeWidgetItem* a1 = AddTreePath(&tree, {"A", "a1"}, 11);
        AddTreePath(&tree, {"B", "b1"}, 21);
        QTreeWidgetItem* a2 = AddTreePath(&tree, {"A", "a2"}, 12);
        QCOMPARE(shape(tree), QStringLiteral("A[a1,a2] B[b1]"));
        QCOMPARE(a1->data(0, Qt::UserRole).toInt(), 11);
        QCOMPARE(a2->data(0, Qt::UserRole).toInt(), 12);
        // Topic nodes carry no data; a found node keeps its data.
        QVERIFY(!tree.topLevelItem(0)->data(0, Qt::UserRole).isValid());
        // The path exists already, so the call hands back the same node and the 99 is dropped.
        QCOMPARE(AddTreePath(&tree, {"A", "a1"}, 99), a1);
        QCOMPARE(a1->data(0, Qt::UserRole).toInt(), 11);
        QCOMPARE(AddTreePath(&tree, QStringList{}), nullptr);
        QCOMPARE(shape(tree), QStringLiteral("A[a1,a2] B[b1]"));
    }

    void textsCompareExactly_data() {
        QTest::addColumn<QString>("other");
        QTest::newRow("case") << "bölüm";
        QTest::newRow("trailing blank") << "Bölüm ";
        QTest::newRow("dotless i") << "Bolum";
    }
    void textsCompareExactly() {
        QFETCH(QString, other);
        TopicTree tree;
        AddTreePath(&tree, {"Bölüm", "x"}, 1);
        // Both paths end in "x", so only the topic's text can decide whether a second top-level
        // node is made.
        AddTreePath(&tree, {other, "x"}, 2);
        QCOMPARE(tree.topLevelItemCount(), 2);
        // A null parent makes the look-up search the top-level nodes.
        QCOMPARE(FindTreeChild(&tree, nullptr, other), tree.topLevelItem(1));
        QCOMPARE(FindTreeChild(&tree, nullptr, "Bölüm"), tree.topLevelItem(0));
    }

    // The lowest value is the shallowest level that pruning may remove: with B/b1, 0 lets B go
    // once it is empty, while 1 removes b1 and leaves B[].
    void deletePrunesEmptiedNodes_data() {
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<QString>("after");
        QTest::newRow("one of two subtopics") << QStringList{"A", "a1"} << 0 << "A[a2] B[b1]";
        QTest::newRow("last subtopic takes its topic") << QStringList{"B", "b1"} << 0 << "A[a1,a2]";
        QTest::newRow("lowest 1 keeps the topic") << QStringList{"B", "b1"} << 1 << "A[a1,a2] B[]";
        QTest::newRow("path not in tree") << QStringList{"C", "c1"} << 0 << "A[a1,a2] B[b1]";
        QTest::newRow("subtopic not in topic") << QStringList{"A", "zz"} << 0 << "A[a1,a2] B[b1]";
        QTest::newRow("empty path") << QStringList{} << 0 << "A[a1,a2] B[b1]";
        // A path that stops at the topic removes it together with the subtopics it still holds.
        QTest::newRow("a whole topic") << QStringList{"A"} << 0 << "B[b1]";
    }
    void deletePrunesEmptiedNodes() {
        QFETCH(QStringList, path);
        QFETCH(int, lowest);
        QFETCH(QString, after);
        TopicTree tree;
        AddTreePath(&tree, {"A", "a1"}, 1);
        AddTreePath(&tree, {"A", "a2"}, 2);
        AddTreePath(&tree, {"B", "b1"}, 3);
        DeleteTreePath(&tree, path, lowest);
        QCOMPARE(shape(tree), after);
    }

    // A keeps a2 while a1 is away, so a1 returns behind it. B loses its only subtopic, goes too,
    // and is made anew at the end, where it already stood.
    void reAddedPathGoesLast() {
        TopicTree tree;
        AddTreePath(&tree, {"A", "a1"}, 1);
        AddTreePath(&tree, {"A", "a2"}, 2);
        AddTreePath(&tree, {"B", "b1"}, 3);
        // Storing a page removes its old path and adds the new one.
        DeleteTreePath(&tree, {"A", "a1"}, 0);
        AddTreePath(&tree, {"A", "a1"}, 1);
        DeleteTreePath(&tree, {"B", "b1"}, 0);
        AddTreePath(&tree, {"B", "b1"}, 3);
        QCOMPARE(shape(tree), QStringLiteral("A[a2,a1] B[b1]"));
    }

    void lookUpsFollowCaptionsEditedInPlace() {
        TopicTree tree;
        AddTreePath(&tree, {"A", "a1"}, 1);
        AddTreePath(&tree, {"A", "a2"}, 2);
        QTreeWidgetItem* topic = tree.topLevelItem(0);
        // This look-up comes before the edits so that an answer remembered from it would be caught
        // as stale below.
        QVERIFY(FindTreeChild(&tree, topic, "a1"));
        topic->child(1)->setText(0, "a1"); // two siblings now read a1
        // Among siblings with equal text the first one wins.
        QCOMPARE(FindTreeChild(&tree, topic, "a1"), topic->child(0));
        QCOMPARE(FindTreeChild(&tree, topic, "a2"), nullptr);
        topic->child(0)->setText(0, "z");
        QCOMPARE(FindTreeChild(&tree, topic, "a1"), topic->child(1));
        // This removes the node added as a2, which now reads a1; the topic stays because z is
        // still in it.
        DeleteTreePath(&tree, {"A", "a1"}, 0);
        QCOMPARE(shape(tree), QStringLiteral("A[z]"));
    }

    void manySubtopicsUnderOneTopic() {
        TopicTree tree;
        for (int i = 0; i < 20000; ++i)
            AddTreePath(&tree, {"Tek", QString::number(i)}, i + 1);
        QTreeWidgetItem* topic = tree.topLevelItem(0);
        QCOMPARE(topic->childCount(), 20000);
        QCOMPARE(FindTreeChild(&tree, topic, "19999"), topic->child(19999));
        // Removing "5" moves each later sibling up by one, so "6" is then at index 5.
        DeleteTreePath(&tree, {"Tek", "5"}, 0);
        QCOMPARE(FindTreeChild(&tree, topic, "6"), topic->child(5));
        QCOMPARE(FindTreeChild(&tree, topic, "5"), nullptr);
    }
};

SK_TEST_MAIN(TestTreeFunc)
#include "test_treefunc.moc"
