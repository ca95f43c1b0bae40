#pragma once

#include <QHash>
#include <QTreeWidget>

// The topic tree control. Besides the items it keeps, for each parent, an
// index from a child's text to its first child with that text, so that
// finding a child is not a walk over all siblings (a topic may hold 100,000
// subtopics). The index follows additions, deletions and in-place label edits.
class TopicTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TopicTree(QWidget* parent = nullptr);

    // The first child of parent (or top-level node when parent is null) whose
    // text equals text exactly; null when there is none.
    QTreeWidgetItem* findChild(QTreeWidgetItem* parent, const QString& text);
    // Adds a node as the last child of parent (or last top-level node),
    // carrying data (a record's bookmark) when given.
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text,
                             const QVariant& data = QVariant());
    // Deletes a node with its children.
    void deleteNode(QTreeWidgetItem* node);
    // The node that carries data (a record's bookmark); null when none does.
    // Nodes come and go when pages are stored or deleted: handlers look a
    // node up again here after any call that may change the tree.
    QTreeWidgetItem* nodeOf(qint64 data) const { return m_nodeByData.value(data, nullptr); }
    // Empties the tree.
    void clearNodes();

    // A node's level: 0 for top-level nodes.
    static int level(const QTreeWidgetItem* node);

    // In-place editing of captions; the tree starts read-only.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    // Between begin and end the tree is not redrawn.
    void beginUpdate();
    void endUpdate();

private:
    using ChildIndex = QHash<QString, QTreeWidgetItem*>;
    ChildIndex& indexFor(QTreeWidgetItem* parent);
    void forgetIndexes(QTreeWidgetItem* node);

    QHash<QTreeWidgetItem*, ChildIndex> m_indexes;
    QHash<qint64, QTreeWidgetItem*> m_nodeByData;
    bool m_readOnly = true;
    bool m_labelsEdited = false;
    int m_updateCount = 0;
};
