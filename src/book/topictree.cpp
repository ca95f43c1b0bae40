#include "book/topictree.h"

TopicTree::TopicTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSortingEnabled(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A caption edited in place changes what later look-ups compare with.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        m_labelsEdited = true;
        m_indexes.remove(item->parent());
    });
}

TopicTree::ChildIndex& TopicTree::indexFor(QTreeWidgetItem* parent) {
    auto it = m_indexes.find(parent);
    if (it != m_indexes.end())
        return *it;
    ChildIndex index;
    const int count = parent ? parent->childCount() : topLevelItemCount();
    index.reserve(count);
    // Walk from the end so that the first sibling with a text wins.
    for (int i = count - 1; i >= 0; --i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : topLevelItem(i);
        index.insert(child->text(0), child);
    }
    return *m_indexes.insert(parent, std::move(index));
}

QTreeWidgetItem* TopicTree::findChild(QTreeWidgetItem* parent, const QString& text) {
    return indexFor(parent).value(text, nullptr);
}

QTreeWidgetItem* TopicTree::addNode(QTreeWidgetItem* parent, const QString& text,
                                    const QVariant& data) {
    // Everything is set before the node joins the tree, so that no change
    // signal is taken for a label edit.
    auto* node = new QTreeWidgetItem(QStringList{text});
    node->setFlags(node->flags() | Qt::ItemIsEditable);
    if (data.isValid()) {
        node->setData(0, Qt::UserRole, data);
        m_nodeByData.insert(data.toLongLong(), node);
    }
    ChildIndex& index = indexFor(parent);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    if (!index.contains(text))
        index.insert(text, node);
    return node;
}

void TopicTree::forgetIndexes(QTreeWidgetItem* node) {
    m_indexes.remove(node);
    const QVariant data = node->data(0, Qt::UserRole);
    if (data.isValid() && m_nodeByData.value(data.toLongLong()) == node)
        m_nodeByData.remove(data.toLongLong());
    for (int i = 0; i < node->childCount(); ++i)
        forgetIndexes(node->child(i));
}

void TopicTree::deleteNode(QTreeWidgetItem* node) {
    QTreeWidgetItem* parent = node->parent();
    forgetIndexes(node);
    auto it = m_indexes.find(parent);
    if (it != m_indexes.end()) {
        // After label edits another sibling may carry the same text; the
        // index is then rebuilt at the next look-up.
        if (m_labelsEdited)
            m_indexes.erase(it);
        else if (it->value(node->text(0)) == node)
            it->remove(node->text(0));
    }
    delete node;
}

void TopicTree::clearNodes() {
    m_indexes.clear();
    m_nodeByData.clear();
    clear();
}

int TopicTree::level(const QTreeWidgetItem* node) {
    int level = 0;
    for (const QTreeWidgetItem* p = node->parent(); p; p = p->parent())
        ++level;
    return level;
}

void TopicTree::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    setEditTriggers(readOnly
                        ? QAbstractItemView::NoEditTriggers
                        : QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

void TopicTree::beginUpdate() {
    if (m_updateCount++ == 0)
        setUpdatesEnabled(false);
}

void TopicTree::endUpdate() {
    if (m_updateCount == 0 || --m_updateCount > 0)
        return;
    setUpdatesEnabled(true);
}
