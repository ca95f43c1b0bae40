#include "book/topictree.h"

#include "data/booktable.h"

#include <QLineEdit>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Books up to this many pages get all their nodes at the first fill.
qsizetype lazyFrom = 2000;

// Memory for nodes, carved from big blocks: a topic of 100,000 subtopics
// gets its nodes at once, and one allocation each would cost more than the
// rest of the work. Freed nodes are kept for the next ones. The pool lives
// until the program ends (trees may be destroyed late at exit).
class NodePool {
public:
    explicit NodePool(size_t size) : m_size(std::max(size, sizeof(void*))) {}
    void* take() {
        if (m_free) {
            void* slot = m_free;
            m_free = *static_cast<void**>(slot);
            return slot;
        }
        if (m_blocks.empty() || m_used == m_capacity) {
            // The first block is small, for the many books of a few
            // thousand pages; later ones are large.
            const bool large = !m_blocks.empty();
            m_blocks.push_back(newBlock(large));
            m_capacity = (large ? LargeBlock : SmallBlock) / (sizeof(Slot) * slotsPerNode());
            m_used = 0;
        }
        return static_cast<Slot*>(m_blocks.back()) + slotsPerNode() * m_used++;
    }
    void give(void* slot) {
        *static_cast<void**>(slot) = m_free;
        m_free = slot;
    }

private:
    struct alignas(std::max_align_t) Slot {
        std::byte bytes[alignof(std::max_align_t)];
    };
    // The first block is small, for small books; the ones after it are
    // bigger, so that 100,000 nodes take a few dozen allocations.
    static constexpr size_t SmallBlock = size_t(256) << 10;
    static constexpr size_t LargeBlock = size_t(2) << 20;
    static void* newBlock(bool large) {
        // Left uninitialised: each node is built in its place.
        return ::operator new(large ? LargeBlock : SmallBlock);
    }
    size_t slotsPerNode() const { return (m_size + sizeof(Slot) - 1) / sizeof(Slot); }
    size_t m_size;
    // Never freed: the pool lives until the program ends.
    std::vector<void*> m_blocks;
    size_t m_capacity = 0;
    size_t m_used = 0;
    void* m_free = nullptr;
};

// A node that keeps its caption and data in two plain members, where a
// plain item makes several small allocations. The caption shares its
// characters with the name the table holds. A caption edited in place goes
// through the item's own storage as well, so that the tree hears of the
// change.
class Node : public QTreeWidgetItem {
public:
    static void* operator new(size_t size) {
        if (size != sizeof(Node))
            return ::operator new(size);
        return pool().take();
    }
    static void operator delete(void* node, size_t size) {
        if (size != sizeof(Node))
            ::operator delete(node);
        else
            pool().give(node);
    }

    Node(const QString& text, const QVariant& data)
        : QTreeWidgetItem(UserType), m_text(text), m_data(data) {
        setFlags(flags() | Qt::ItemIsEditable);
    }
    QVariant data(int column, int role) const override {
        if (column == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return m_text;
            if (role == Qt::UserRole)
                return m_data;
        }
        return QTreeWidgetItem::data(column, role);
    }
    void setData(int column, int role, const QVariant& value) override {
        if (column == 0) {
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                m_text = value.toString();
            else if (role == Qt::UserRole)
                m_data = value;
        }
        QTreeWidgetItem::setData(column, role, value);
    }
    bool carries(qint64 data) const { return m_data.isValid() && m_data.toLongLong() == data; }

private:
    static NodePool& pool() {
        static auto* nodes = new NodePool(sizeof(Node));
        return *nodes;
    }

    QString m_text;
    QVariant m_data;
};

// Edits captions in a box that takes as much as a stored name may hold, and
// hands the edited text to the tree instead of writing it into the node:
// only a name that was stored is shown.
class RenameDelegate : public QStyledItemDelegate {
public:
    using Request = std::function<void(const QStringList& path, const QString& text)>;
    RenameDelegate(QObject* parent, Request request)
        : QStyledItemDelegate(parent), m_request(std::move(request)) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* box = qobject_cast<QLineEdit*>(editor)) {
            // A longer name the book holds already is shown whole.
            const int size = int(index.data(Qt::EditRole).toString().size());
            box->setMaxLength(std::max<int>(data::BookTable::NameLimit, size));
        }
        return editor;
    }
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        auto* box = qobject_cast<QLineEdit*>(editor);
        const QString old = index.data(Qt::EditRole).toString();
        if (!box || box->text() == old)
            return;
        QStringList path{old};
        if (index.parent().isValid())
            path.prepend(index.parent().data(Qt::EditRole).toString());
        m_request(path, box->text());
    }

private:
    Request m_request;
};

// Whether a node carries the data.
bool carries(const QTreeWidgetItem* node, qint64 data) {
    if (node->type() == QTreeWidgetItem::UserType)
        return static_cast<const Node*>(node)->carries(data);
    const QVariant value = node->data(0, Qt::UserRole);
    return value.isValid() && value.toLongLong() == data;
}

} // namespace

TopicTree::TopicTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSortingEnabled(false);
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new RenameDelegate(this, [this](const QStringList& path, const QString& text) {
        Q_EMIT renameRequested(path, text);
    }));
    // A caption changed by other means than renameNode changes what later
    // look-ups compare with.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int) {
        if (m_renaming)
            return;
        m_labelsEdited = true;
        m_indexes.remove(item->parent());
    });
    // Opening a topic, by its arrow, a key or the program, shows its subtopics.
    connect(this, &QTreeWidget::itemExpanded, this, &TopicTree::makeChildren);
}

qsizetype TopicTree::lazyFillFrom() {
    return lazyFrom;
}

void TopicTree::setLazyFillFrom(qsizetype pages) {
    lazyFrom = pages;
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

qsizetype TopicTree::findListed(const ListedChildren& list, const QString& text) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].text == text)
            return qsizetype(i);
    return -1;
}

QTreeWidgetItem* TopicTree::findChild(QTreeWidgetItem* parent, const QString& text) {
    if (parent) {
        gather(parent);
        auto listed = m_listed.constFind(parent);
        if (listed != m_listed.cend()) {
            if (findListed(*listed, text) < 0)
                return nullptr;
            makeChildren(parent);
        }
    }
    return indexFor(parent).value(text, nullptr);
}

QTreeWidgetItem* TopicTree::makeNode(const QString& text, const QVariant& data) {
    // Everything is set before the node joins the tree, so that no change
    // signal is taken for a label edit.
    auto* node = new Node(text, data);
    if (data.isValid())
        m_nodeByData.insert(data.toLongLong(), node);
    return node;
}

QTreeWidgetItem* TopicTree::makeListedNode(const QString& text, qint64 data) {
    // The page's data stays with its topic until nodeOf looks it up.
    return new Node(text, data);
}

QTreeWidgetItem* TopicTree::addNode(QTreeWidgetItem* parent, const QString& text,
                                    const QVariant& data) {
    // A new subtopic goes after the listed ones.
    if (parent)
        makeChildren(parent);
    QTreeWidgetItem* node = makeNode(text, data);
    ChildIndex& index = indexFor(parent);
    if (parent)
        parent->addChild(node);
    else
        addTopLevelItem(node);
    if (!index.contains(text))
        index.insert(text, node);
    return node;
}

void TopicTree::makeChildren(QTreeWidgetItem* topic) {
    gather(topic);
    auto it = m_listed.find(topic);
    if (it == m_listed.end())
        return;
    const ListedChildren list = std::move(*it);
    m_listed.erase(it);
    QList<QTreeWidgetItem*> nodes;
    nodes.reserve(qsizetype(list.size()));
    for (const Listed& listed : list)
        nodes.append(makeListedNode(listed.text, listed.data));
    m_indexes.remove(topic);
    topic->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    topic->addChildren(nodes);
}

void TopicTree::forgetIndexes(QTreeWidgetItem* node) {
    gather(node);
    m_indexes.remove(node);
    const QVariant data = node->data(0, Qt::UserRole);
    if (data.isValid()) {
        // Held by the node itself or, for a node made from its topic's list
        // and not looked up since, by its topic.
        release(data.toLongLong(), node);
        if (node->parent())
            release(data.toLongLong(), node->parent());
    }
    auto listed = m_listed.find(node);
    if (listed != m_listed.end()) {
        for (const Listed& child : *listed)
            release(child.data, node);
        m_listed.erase(listed);
    }
    m_fillTexts.remove(node);
    if (m_filling.topic == node)
        m_filling = Filling();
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

bool TopicTree::removeListed(const QStringList& path, int lowest) {
    if (path.size() != 2 || lowest > 1)
        return false;
    QTreeWidgetItem* topic = findChild(nullptr, path[0]);
    if (topic)
        gather(topic);
    auto listed = topic ? m_listed.find(topic) : m_listed.end();
    if (listed == m_listed.end())
        return false;
    const qsizetype at = findListed(*listed, path[1]);
    if (at < 0)
        return true;
    const qint64 data = (*listed)[size_t(at)].data;
    release(data, topic);
    listed->erase(listed->begin() + at);
    if (listed->empty()) {
        m_listed.erase(listed);
        topic->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
        if (lowest == 0)
            deleteNode(topic);
    }
    return true;
}

QTreeWidgetItem* TopicTree::holder(qint64 data) const {
    if (QTreeWidgetItem* node = m_nodeByData.value(data, nullptr))
        return node;
    const auto it = std::lower_bound(m_filledData.begin(), m_filledData.end(), data,
                                     [](const FilledData& e, qint64 d) { return e.data < d; });
    return it != m_filledData.end() && it->data == data ? it->topic : nullptr;
}

void TopicTree::release(qint64 data, const QTreeWidgetItem* holder) {
    auto held = m_nodeByData.find(data);
    if (held != m_nodeByData.end() && *held == holder)
        m_nodeByData.erase(held);
    const auto it = std::lower_bound(m_filledData.begin(), m_filledData.end(), data,
                                     [](const FilledData& e, qint64 d) { return e.data < d; });
    if (it != m_filledData.end() && it->data == data && it->topic == holder)
        it->topic = nullptr;
}

QTreeWidgetItem* TopicTree::nodeOf(qint64 data) {
    QTreeWidgetItem* node = holder(data);
    if (!node || carries(node, data))
        return node;
    // A page listed under its topic, or made from that list: found among
    // the topic's children once, then held directly.
    gather(node);
    release(data, node);
    makeChildren(node);
    for (int i = 0, count = node->childCount(); i < count; ++i) {
        QTreeWidgetItem* child = node->child(i);
        if (carries(child, data)) {
            m_nodeByData.insert(data, child);
            return child;
        }
    }
    return nullptr;
}

void TopicTree::clearNodes() {
    m_indexes.clear();
    m_nodeByData.clear();
    m_filledData.clear();
    m_chained = {};
    m_chains.clear();
    m_listed.clear();
    m_fillTexts.clear();
    m_filling = Filling();
    clear();
}

void TopicTree::beginFill(qsizetype pages) {
    m_lazyFill = pages > lazyFrom;
    if (m_lazyFill) {
        m_filledData.reserve(size_t(pages));
        m_chained.reserve(size_t(pages));
    }
}

bool TopicTree::ListedTexts::addIfNew(const ListedChildren& list, const QString& text) {
    if ((m_count + 1) * 2 > m_slots.size())
        grow();
    const auto hash = quint32(qHash(text));
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = m_slots[i];
        if (slot.position == 0) {
            slot = {quint32(list.size() + 1), hash};
            ++m_count;
            return true;
        }
        if (slot.hash == hash && list[slot.position - 1].text == text)
            return false;
    }
}

void TopicTree::ListedTexts::reserve(size_t count) {
    while ((m_count + count + 1) * 2 > m_slots.size())
        grow();
}

void TopicTree::ListedTexts::grow() {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(std::max<size_t>(16, old.size() * 2), Slot{0, 0});
    const size_t mask = m_slots.size() - 1;
    for (const Slot& slot : old) {
        if (slot.position == 0)
            continue;
        size_t i = slot.hash & mask;
        while (m_slots[i].position != 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }
}

bool TopicTree::listPage(const QString& topicText, const QString& subtopic, qint64 bookmark) {
    // Pages of one topic mostly come one after another: the topic found
    // for the last page is tried first.
    Filling& f = m_filling;
    if (!f.listed || f.topicText != topicText) {
        f = Filling();
        QTreeWidgetItem* topic = findChild(nullptr, topicText);
        if (!topic) {
            topic = makeNode(topicText, QVariant());
            topic->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            m_listed.insert(topic, {});
            m_chains.insert(topic, {});
            ChildIndex& index = indexFor(nullptr);
            addTopLevelItem(topic);
            index.insert(topicText, topic);
        }
        auto listed = m_listed.find(topic);
        if (listed != m_listed.end()) {
            f.topicText = topicText;
            f.topic = topic;
            f.listed = &*listed;
            // A chained topic's texts are only needed once it is gathered.
            auto chain = m_chains.find(topic);
            if (chain != m_chains.end())
                f.chain = &*chain;
            else
                f.texts = &m_fillTexts[topic];
        }
    }
    const bool ascending = m_filledData.empty() || m_filledData.back().data < bookmark;
    if (f.chain && ascending) {
        const auto at = quint32(m_filledData.size() + 1);
        // Pages listed at once have no entry here unless a chained one follows.
        m_chained.resize(m_filledData.size());
        m_filledData.push_back({bookmark, f.topic});
        m_chained.push_back({subtopic, 0});
        if (f.chain->last)
            m_chained[f.chain->last - 1].next = at;
        else
            f.chain->first = at;
        f.chain->last = at;
        ++f.chain->pages;
        return true;
    }
    if (f.chain) {
        // A page out of order: the topic's list is made now and the page
        // joins it as the ones after it will.
        QTreeWidgetItem* topic = f.topic;
        gather(topic);
        f.chain = nullptr;
        f.texts = &m_fillTexts[topic];
        f.listed = &*m_listed.find(topic);
    }
    if (f.listed) {
        // As with nodes, a subtopic text already there is reused and
        // keeps its first bookmark.
        if (!f.texts->addIfNew(*f.listed, subtopic))
            return true;
        f.listed->push_back({subtopic, bookmark});
        // Bookmarks come in ascending order from the table; the list of
        // them takes less room and time than the hash.
        if (ascending)
            m_filledData.push_back({bookmark, f.topic});
        else
            m_nodeByData.insert(bookmark, f.topic);
        return true;
    }
    return false;
}

void TopicTree::gather(const QTreeWidgetItem* topic) {
    auto chain = m_chains.find(topic);
    if (chain == m_chains.end())
        return;
    quint32 at = chain->first;
    const quint32 pages = chain->pages;
    m_chains.erase(chain);
    if (m_filling.topic == topic)
        m_filling.chain = nullptr;
    auto listed = m_listed.find(topic);
    if (listed == m_listed.end())
        at = 0;
    // While filling, later pages of the topic are told from these by the
    // fill's own texts.
    ListedTexts local;
    ListedTexts& texts = m_lazyFill ? m_fillTexts[topic] : local;
    if (at) {
        texts.reserve(pages);
        listed->reserve(listed->size() + pages);
    }
    while (at) {
        FilledData& page = m_filledData[at - 1];
        ChainedPage& chained = m_chained[at - 1];
        at = chained.next;
        QString text = std::move(chained.text);
        // As with nodes, a subtopic text already there keeps its first page.
        if (!texts.addIfNew(*listed, text)) {
            page.topic = nullptr;
            continue;
        }
        listed->push_back({std::move(text), page.data});
    }
    if (m_chains.isEmpty())
        m_chained = {};
}

void TopicTree::fillPage(const QString& topic, const QString& subtopic, qint64 data) {
    if (m_lazyFill && listPage(topic, subtopic, data))
        return;
    addPath({topic, subtopic}, data);
}

void TopicTree::addPath(const QStringList& path, const QVariant& data) {
    // The walk of AddTreePath.
    QTreeWidgetItem* current = nullptr;
    for (qsizetype i = 0; i < path.size(); ++i) {
        if (QTreeWidgetItem* found = findChild(current, path[i])) {
            current = found;
            continue;
        }
        current = addNode(current, path[i], i == path.size() - 1 ? data : QVariant());
    }
}

void TopicTree::endFill() {
    m_lazyFill = false;
    m_filling = Filling();
    m_fillTexts.clear();
    m_fillTexts.squeeze();
    m_filledData.shrink_to_fit();
    if (m_chains.isEmpty())
        m_chained = {};
    else
        m_chained.shrink_to_fit();
    for (ListedChildren& list : m_listed)
        list.shrink_to_fit();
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

bool TopicTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (trigger != NoEditTriggers && m_renameAllowed && !m_renameAllowed())
        return false;
    return QTreeWidget::edit(index, trigger, event);
}

void TopicTree::renameNode(QTreeWidgetItem* node, const QString& text) {
    QTreeWidgetItem* parent = node->parent();
    // The parent's index is made again at its next look-up: a sibling with
    // the old caption, if any, then takes it over.
    m_indexes.remove(parent);
    m_renaming = true;
    node->setText(0, text);
    m_renaming = false;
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
