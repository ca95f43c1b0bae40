#pragma once

#include <QHash>
#include <QTreeWidget>

#include <functional>
#include <vector>

// The topic tree control. Besides the items it keeps, for each parent, an
// index from a child's text to its first child with that text, so that
// finding a child is not a walk over all siblings (a topic may hold 100,000
// subtopics). The index follows additions, deletions and in-place label edits.
//
// A big book is filled lazily: the first fill makes only the topic nodes and
// keeps each topic's subtopics as a plain list (text and bookmark). A
// topic's subtopic nodes are made, all at once and in list order, when the
// topic is first expanded (by mouse, keyboard or program), when one of them
// is looked up (findChild, nodeOf) or when a node is added under it. Until
// then the topic shows an expand arrow. Deleting a listed subtopic only
// edits the list.
//
// A caption edited in place is not written into the node: the tree asks for
// the rename (renameRequested) and shows the old caption until whoever stores
// the new name changes the node.
class TopicTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TopicTree(QWidget* parent = nullptr);

    // The first child of parent (or top-level node when parent is null) whose
    // text equals text exactly; null when there is none. Finding a listed
    // subtopic makes its topic's nodes.
    QTreeWidgetItem* findChild(QTreeWidgetItem* parent, const QString& text);
    // Adds a node as the last child of parent (or last top-level node),
    // carrying data (a record's bookmark) when given.
    QTreeWidgetItem* addNode(QTreeWidgetItem* parent, const QString& text,
                             const QVariant& data = QVariant());
    // Deletes a node with its children (listed ones too).
    void deleteNode(QTreeWidgetItem* node);
    // The node that carries data (a record's bookmark); null when none does.
    // Nodes come and go when pages are stored or deleted: handlers look a
    // node up again here after any call that may change the tree. A listed
    // subtopic's topic gets its nodes made here.
    QTreeWidgetItem* nodeOf(qint64 data);
    // Empties the tree.
    void clearNodes();

    // The first fill. Between beginFill and endFill, fillPage adds a page's
    // path {topic, subtopic} with its data as AddTreePath would. With more
    // than lazyFillFrom() pages, it only lists the subtopic under its topic.
    void beginFill(qsizetype pages);
    void fillPage(const QString& topic, const QString& subtopic, qint64 data);
    void endFill();
    // Books with more pages than this are filled lazily.
    static qsizetype lazyFillFrom();
    static void setLazyFillFrom(qsizetype pages);

    // Makes the nodes of a topic's listed subtopics; nothing for any other node.
    void makeChildren(QTreeWidgetItem* topic);
    // Whether the node's children are still only listed.
    bool hasListedChildren(const QTreeWidgetItem* node) const { return m_listed.contains(node); }

    // A node's level: 0 for top-level nodes.
    static int level(const QTreeWidgetItem* node);

    // In-place editing of captions; the tree starts read-only.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    // Asked before an in-place edit starts, besides the read-only switch:
    // false keeps the caption as it is.
    void setRenameAllowed(std::function<bool()> allowed) { m_renameAllowed = std::move(allowed); }
    // Gives a node a new caption, keeping its place and the look-up indexes.
    void renameNode(QTreeWidgetItem* node, const QString& text);

    // Between begin and end the tree is not redrawn.
    void beginUpdate();
    void endUpdate();

    // Removes a listed subtopic, path = {topic, subtopic}, from its list,
    // and its topic when that is left empty and lowest is 0. True when the
    // path's topic holds its subtopics as a list: the path was then handled
    // (a subtopic not in the list leaves the tree as it was).
    bool removeListed(const QStringList& path, int lowest);

Q_SIGNALS:
    // The user finished editing a caption in place with a new text. The path
    // names the node as it is: {topic} or {topic, subtopic}.
    void renameRequested(const QStringList& path, const QString& text);

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;

private:
    using ChildIndex = QHash<QString, QTreeWidgetItem*>;
    // A subtopic whose node is not made yet.
    struct Listed {
        QString text;
        qint64 data;
    };
    using ListedChildren = std::vector<Listed>;

    ChildIndex& indexFor(QTreeWidgetItem* parent);
    void forgetIndexes(QTreeWidgetItem* node);
    QTreeWidgetItem* makeNode(const QString& text, const QVariant& data);
    QTreeWidgetItem* makeListedNode(const QString& text, qint64 data);
    static qsizetype findListed(const ListedChildren& list, const QString& text);
    // While filling lazily: lists a page under its topic; false when the
    // topic's nodes are made already (the page then gets its node).
    bool listPage(const QString& topicText, const QString& subtopic, qint64 bookmark);
    // Adds the nodes of a path that are not there yet, as AddTreePath does.
    void addPath(const QStringList& path, const QVariant& data);

    QHash<QTreeWidgetItem*, ChildIndex> m_indexes;
    // For a listed subtopic, and for one made from the list but not looked
    // up since, the node of its topic.
    QHash<qint64, QTreeWidgetItem*> m_nodeByData;
    // The same for pages listed at the first fill, in ascending order of
    // their data (null once a page's node was looked up or deleted).
    struct FilledData {
        qint64 data;
        QTreeWidgetItem* topic;
    };
    std::vector<FilledData> m_filledData;
    // The first fill only chains each topic's pages; a topic's list is
    // gathered from its chain when it is first needed, so that a book's
    // start does not sort 100,000 pages into lists nobody opens. A chained
    // page is m_filledData's entry at the same position: its subtopic and
    // the next page of its topic (a position plus one; 0 for none). Freed
    // once no chain is left.
    struct ChainedPage {
        QString text;
        quint32 next;
    };
    std::vector<ChainedPage> m_chained;
    // Each chained topic's first and last page (positions plus one).
    struct Chain {
        quint32 first = 0;
        quint32 last = 0;
        quint32 pages = 0;
    };
    QHash<const QTreeWidgetItem*, Chain> m_chains;
    // Makes the list of a topic whose pages are still only chained, keeping
    // the first page of each subtopic text as listing them at once would;
    // nothing for any other node.
    void gather(const QTreeWidgetItem* topic);
    // The node or topic that holds data.
    QTreeWidgetItem* holder(qint64 data) const;
    // Drops data's entry when holder holds it.
    void release(qint64 data, const QTreeWidgetItem* holder);
    QHash<const QTreeWidgetItem*, ListedChildren> m_listed;
    // While filling lazily, for each topic: which texts its list holds, as
    // positions in the list kept in an open-addressing table with their
    // hashes (a set of strings would take several times the memory).
    class ListedTexts {
    public:
        // True when list holds no entry with text yet; the entry then to be
        // appended to list is recorded as holding it.
        bool addIfNew(const ListedChildren& list, const QString& text);
        // Makes room for this many texts at once.
        void reserve(size_t count);

    private:
        struct Slot {
            quint32 position; // in the list, plus one; 0 for an empty slot
            quint32 hash;
        };
        void grow();
        std::vector<Slot> m_slots;
        size_t m_count = 0;
    };
    QHash<const QTreeWidgetItem*, ListedTexts> m_fillTexts;
    // While filling lazily: the topic of the last page, its list and texts
    // (pointers into the two hashes above, taken after any insertion).
    struct Filling {
        QString topicText;
        QTreeWidgetItem* topic = nullptr;
        ListedChildren* listed = nullptr;
        ListedTexts* texts = nullptr;
        Chain* chain = nullptr;
    };
    Filling m_filling;
    bool m_lazyFill = false;
    bool m_readOnly = true;
    std::function<bool()> m_renameAllowed;
    bool m_renaming = false; // renameNode is changing a caption
    bool m_labelsEdited = false;
    int m_updateCount = 0;
};
