#pragma once

#include <QStringList>
#include <QVariant>

class QTreeWidgetItem;
class TopicTree;

// Path functions over the topic tree: a path is a list of node texts, level 0
// first. Texts compare exactly (case and blanks count); a new node always goes
// after its last sibling.

// The first child of parent (top-level node when parent is null) with the text.
QTreeWidgetItem* FindTreeChild(TopicTree* tree, QTreeWidgetItem* parent, const QString& text);

// Walks down the path reusing nodes and making missing ones; only a node made
// for the last entry carries data. Returns the last entry's node, null for an
// empty path.
QTreeWidgetItem* AddTreePath(TopicTree* tree, const QStringList& path, const QVariant& data);
QTreeWidgetItem* AddTreePath(TopicTree* tree, const QStringList& path);

// Removes the path's last node and each node above it, down to level lowest,
// that is left without children. A path that was not in the tree leaves the
// tree as it was.
void DeleteTreePath(TopicTree* tree, const QStringList& path, int lowest);
