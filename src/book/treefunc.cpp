/*
 * Walks a path of node texts down a TopicTree, reusing or making one node per entry; deletion
 * reaches its node by the same walk, then prunes upwards.
 */
#include "book/treefunc.h"

#include "book/topictree.h"

QTreeWidgetItem* FindTreeChild(TopicTree* tree, QTreeWidgetItem* parent, const QString& text) {
    return tree->findChild(parent, text);
}

QTreeWidgetItem* AddTreePath(TopicTree* tree, const QStringList& path, const QVariant& data) {
    QTreeWidgetItem* current = nullptr;
    for (qsizetype i = 0; i < path.size(); ++i) {
        QTreeWidgetItem* found = FindTreeChild(tree, current, path[i]);
        if (found) {
            current = found;
            continue;
        }
        const bool last = i == path.size() - 1;
        // With only A present, A/B/C makes B with an empty QVariant and C with data; a last node
        // found already there keeps its own.
        current = tree->addNode(current, path[i], last ? data : QVariant());
    }
    return current;
}

QTreeWidgetItem* AddTreePath(TopicTree* tree, const QStringList& path) {
    return AddTreePath(tree, path, QVariant());
}

void DeleteTreePath(TopicTree* tree, const QStringList& path, int lowest) {
    if (path.isEmpty())
        return;
    // A subtopic whose node is not made yet only leaves its topic's list.
    if (tree->removeListed(path, lowest))
        return;
    QTreeWidgetItem* node = AddTreePath(tree, path);
    // With lowest 1, A/B/C loses C, then B if C was its only child; A, at level 0, stays.
    while (node && TopicTree::level(node) >= lowest) {
        QTreeWidgetItem* parent = node->parent();
        tree->deleteNode(node);
        if (!parent || parent->childCount() > 0)
            break;
        node = parent;
    }
}
