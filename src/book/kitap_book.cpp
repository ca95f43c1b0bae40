// The main window's book work: opening the table, filling the topic tree,
// keeping the tree in step with the table's events, the record commands and
// the save-or-discard question at closing.

#include "app/kitap.h"
#include "book/baslik.h"
#include "book/pagenames.h"
#include "book/topictree.h"
#include "book/treefunc.h"
#include "bound/dbrichedit.h"
#include "data/datasource.h"
#include "import/importoffer.h"
#include "platform/application.h"
#include "platform/error.h"
#include "platform/messagedlg.h"
#include "platform/profile.h"
#include "platform/programpaths.h"

#include <QAction>
#include <QScrollBar>
#include <QToolButton>

#include <optional>

namespace {

// Holds the tree's redraw (and, optionally, its selection handling) for the
// length of a block, also when the block fails.
class TreeUpdate {
public:
    TreeUpdate(TopicTree* tree, bool* holdSelection = nullptr)
        : m_tree(tree), m_hold(holdSelection) {
        m_tree->beginUpdate();
        if (m_hold)
            *m_hold = true;
    }
    ~TreeUpdate() {
        release();
        m_tree->endUpdate();
    }
    void release() {
        if (m_hold)
            *m_hold = false;
        m_hold = nullptr;
    }

private:
    TopicTree* m_tree;
    bool* m_hold;
};

// Sets a flag for the length of a block, also when the block fails.
class Flag {
public:
    explicit Flag(bool& flag) : m_flag(flag), m_old(flag) { m_flag = true; }
    ~Flag() { m_flag = m_old; }
    Flag(const Flag&) = delete;
    Flag& operator=(const Flag&) = delete;

private:
    bool& m_flag;
    bool m_old;
};

// Keeps a node where it stands in the tree's window across a change of the
// tree: when rows above it went or came, the tree is scrolled by as many rows
// (as far as it can be), so the node stays under the mouse that chose it and
// the tree does not jump.
class TreePlace {
public:
    TreePlace(TopicTree* tree, data::Bookmark bookmark)
        : m_tree(tree), m_bookmark(bookmark), m_scroll(tree->verticalScrollBar()->value()) {
        if (QTreeWidgetItem* node = tree->nodeOf(bookmark))
            m_top = tree->visualItemRect(node).top();
    }
    void restore() const {
        QScrollBar* bar = m_tree->verticalScrollBar();
        bar->setValue(m_scroll);
        QTreeWidgetItem* node = m_tree->nodeOf(m_bookmark);
        if (!node || !m_top)
            return;
        const QRect rect = m_tree->visualItemRect(node);
        if (rect.height() <= 0)
            return;
        const int moved = rect.top() - *m_top;
        if (m_tree->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
            bar->setValue(m_scroll + moved / rect.height());
        else
            bar->setValue(m_scroll + moved);
    }

private:
    TopicTree* m_tree;
    data::Bookmark m_bookmark;
    int m_scroll;
    std::optional<int> m_top; // the node's place in the window before
};

void report(const platform::Error& error) {
    if (auto* app = platform::Application::instance())
        app->showException(error.text());
}

// Keeps the password of a book converted from an old book that had none in
// the settings file, where the book's password is read from. A read strips
// blanks and one pair of enclosing quotes: a password that would lose them
// is written inside quotes.
void keepBookPassword(const QString& password) {
    const bool quoted =
        password != password.trimmed() ||
        (password.size() >= 2 &&
         (password.front() == QLatin1Char('"') || password.front() == QLatin1Char('\'')) &&
         password.back() == password.front());
    platform::writePrivateProfileString(
        QStringLiteral("Veritabani"), QStringLiteral("Sifre"),
        quoted ? QLatin1Char('"') + password + QLatin1Char('"') : password, IniFileName());
}

} // namespace

void TForm1::openBook() {
    QString password = platform::getPrivateProfileString(
        QStringLiteral("Veritabani"), QStringLiteral("Sifre"), QString(), IniFileName());
    Table1->setFileName(BookFileName());
    // An old book is converted first when the user wants; otherwise the book
    // stays closed, as for a book that cannot be opened. A book converted
    // from one without a password gets the one the user chose.
    const import::OfferResult offer =
        import::offerConversion(Table1->fileName(), password, this, keepBookPassword);
    Table1->setPassword(password);
    m_bookPassword = password;
    if (offer != import::OfferResult::NotJet && offer != import::OfferResult::Converted)
        return;
    try {
        Table1->open();
    } catch (const platform::Error& error) {
        // Start-up goes on with the book closed and an empty tree.
        report(platform::Error(withMissingBookHelp(error.text(), BookFileName())));
    }
}

void TForm1::fillTree() {
    PathList.clear();
    if (!Table1->active())
        return;
    {
        TreeUpdate update(TreeView1, &m_treeUpdating);
        Table1->disableControls();
        // A big book gets only its topic nodes here; a topic's subtopic
        // nodes are made when it is opened or one of them is looked up.
        TreeView1->beginFill(Table1->recordCount());
        try {
            // The walk from the first record to the last, as First and Next
            // would make it, without moving the table for each page.
            Table1->walkNames(
                [this](const QString& konu, const QString& altkonu, data::Bookmark bookmark) {
                    TreeView1->fillPage(konu, altkonu, bookmark);
                });
        } catch (...) {
            TreeView1->endFill();
            Table1->enableControls();
            throw;
        }
        TreeView1->endFill();
        PathList.clear();
        Table1->enableControls();
    }
    if (m_scrollPending)
        Table1AfterScroll();
    // The second node in display order: the first subtopic of the first topic.
    QTreeWidgetItem* first = TreeView1->topLevelItem(0);
    if (!first)
        return;
    TreeView1->makeChildren(first);
    QTreeWidgetItem* second =
        first->childCount() > 0 ? first->child(0) : TreeView1->topLevelItem(1);
    if (second)
        selectNode(second);
}

QStringList& TForm1::GetFieldList() {
    PathList.clear();
    PathList << Table1->fieldText(QStringLiteral("Konu"))
             << Table1->fieldText(QStringLiteral("Altkonu"));
    return PathList;
}

void TForm1::selectNode(QTreeWidgetItem* node) {
    if (node->parent())
        node->parent()->setExpanded(true);
    if (TreeView1->currentItem() == node) {
        TreeView1Change(node);
    } else {
        TreeView1->setCurrentItem(node);
    }
    // The selection change may have changed the tree: show what is selected
    // now rather than the node we were given.
    if (QTreeWidgetItem* current = TreeView1->currentItem())
        TreeView1->scrollToItem(current);
}

void TForm1::TreeView1Change(QTreeWidgetItem* node) {
    if (m_treeUpdating)
        return;
    const QVariant data = node ? node->data(0, Qt::UserRole) : QVariant();
    DataSource1->setEnabled(data.isValid());
    if (!data.isValid())
        return;
    const data::Bookmark chosen = data.toLongLong();
    // Going to the chosen page may first store the page being edited, and the
    // after-post tree update deletes and re-adds nodes, the chosen one among
    // them when it is the edited page. From here on nodes are found by
    // their bookmarks.
    node = nullptr;
    const TreePlace place(TreeView1, chosen);
    try {
        const Flag choosing(m_choosingPage);
        Table1->gotoBookmark(chosen);
    } catch (...) {
        // The page being edited could not be stored and is still shown.
        selectShownPage();
        throw;
    }
    selectShownPage();
    place.restore();
}

void TForm1::selectShownPage() {
    QTreeWidgetItem* shown = TreeView1->nodeOf(Table1->bookmark());
    if (!shown)
        return;
    DataSource1->setEnabled(true);
    if (TreeView1->currentItem() == shown && TreeView1->selectedItems() == QList{shown})
        return;
    const QSignalBlocker blocker(TreeView1);
    TreeView1->setCurrentItem(shown);
}

void TForm1::TreeView1SelectionChange() {
    // The highlighted node is always the selected one, whose page is shown.
    // A view may move the highlight on its own, after a click whose
    // selection change stored a page and so moved the rows under the mouse,
    // or after a click on the empty area below the nodes.
    if (m_treeUpdating)
        return;
    QTreeWidgetItem* current = TreeView1->currentItem();
    if (!current || TreeView1->selectedItems() == QList{current})
        return;
    const QSignalBlocker blocker(TreeView1);
    TreeView1->setCurrentItem(current);
}

bool TForm1::pageShown() const {
    const QTreeWidgetItem* current = TreeView1->currentItem();
    if (!current || !DataSource1->enabled() || !Table1->active() || Table1->isEmpty())
        return false;
    const QVariant data = current->data(0, Qt::UserRole);
    return data.isValid() && data.toLongLong() == Table1->bookmark();
}

// A caption edited in place in the tree: the new name is stored, through the
// checks of the new topic dialog, or refused with its message; the node shows
// the old caption until the name is stored.
void TForm1::TreeView1Rename(const QStringList& path, const QString& text) {
    if (path.isEmpty() || path.last() == text || !canRenameInTree())
        return;
    if (pagenames::isBlank(text)) {
        pagenames::refuseEmpty();
        return;
    }
    if (text.size() > data::BookTable::NameLimit) {
        pagenames::refuseTooLong();
        return;
    }
    if (path.size() == 2)
        renameSubtopic(path, text);
    else
        renameTopic(path.first(), text);
}

bool TForm1::canRenameInTree() const {
    return !Yazi->isReadOnly() && Table1->canModify();
}

// The page is renamed as the dialog renames it: made the current record,
// edited and stored; the after-post update moves its node to the new name.
void TForm1::renameSubtopic(const QStringList& path, const QString& text) {
    QTreeWidgetItem* node =
        FindTreeChild(TreeView1, FindTreeChild(TreeView1, nullptr, path[0]), path[1]);
    const QVariant data = node ? node->data(0, Qt::UserRole) : QVariant();
    if (!data.isValid())
        return;
    const data::Bookmark page = data.toLongLong();
    const data::Bookmark owner = Table1->find(path[0], text);
    if (owner != 0 && owner != page) {
        pagenames::refuseDuplicate();
        return;
    }
    // Usually the page is the one shown; otherwise it is shown first, as a
    // click on it would (which stores the page being edited).
    if (Table1->bookmark() != page || !DataSource1->enabled())
        selectNode(node);
    node = nullptr;
    if (Table1->bookmark() != page)
        return;
    const bool wasEditing = Table1->isEditing();
    Table1->edit();
    Table1->setFieldValue(QStringLiteral("Altkonu"), text);
    try {
        Table1->post();
    } catch (...) {
        // The refused name is not left pending: the page keeps its own.
        if (wasEditing)
            Table1->setFieldValue(QStringLiteral("Altkonu"), path[1]);
        else
            Table1->cancel();
        throw;
    }
}

// Every page of the topic gets the new topic in one store. The topic node
// keeps its place; given the name of another topic, its pages join that
// topic's end, unless one of them has a subtopic that topic has already.
void TForm1::renameTopic(const QString& from, const QString& to) {
    QTreeWidgetItem* topic = FindTreeChild(TreeView1, nullptr, from);
    if (!topic)
        return;
    if (QTreeWidgetItem* other = FindTreeChild(TreeView1, nullptr, to)) {
        TreeView1->makeChildren(topic);
        for (int i = 0; i < topic->childCount(); ++i) {
            if (FindTreeChild(TreeView1, other, topic->child(i)->text(0))) {
                pagenames::refuseDuplicate();
                return;
            }
        }
    }
    topic = nullptr;
    Table1->renameTopic(from, to);
    // Storing a pending page first may have changed the tree: nodes are
    // looked up again.
    const bool topicSelected = TreeView1->currentItem() &&
                               TreeView1->currentItem() == FindTreeChild(TreeView1, nullptr, from);
    QTreeWidgetItem* selectAfter = nullptr;
    {
        TreeUpdate update(TreeView1, &m_treeUpdating);
        topic = FindTreeChild(TreeView1, nullptr, from);
        QTreeWidgetItem* other = FindTreeChild(TreeView1, nullptr, to);
        if (!other) {
            TreeView1->renameNode(topic, to);
            selectAfter = topic;
        } else {
            TreeView1->makeChildren(topic);
            QList<std::pair<QString, QVariant>> pages;
            for (int i = 0; i < topic->childCount(); ++i)
                pages.append({topic->child(i)->text(0), topic->child(i)->data(0, Qt::UserRole)});
            TreeView1->deleteNode(topic);
            topic = nullptr;
            for (const auto& [subtopic, data] : pages)
                AddTreePath(TreeView1, {to, subtopic}, data);
            selectAfter = FindTreeChild(TreeView1, nullptr, to);
        }
    }
    // The selection stays with what was selected: the renamed topic, or the
    // page shown.
    if (topicSelected && selectAfter)
        selectNode(selectAfter);
    else if (DataSource1->enabled())
        selectShownPage();
}

void TForm1::Table1AfterInsert() {
    PathList.clear();
}

void TForm1::Table1BeforeEdit() {
    GetFieldList();
}

void TForm1::Table1BeforeDelete() {
    GetFieldList();
}

void TForm1::Table1AfterPost() {
    QTreeWidgetItem* node = nullptr;
    {
        TreeUpdate update(TreeView1, &m_treeUpdating);
        const QStringList oldPath = PathList;
        const data::Bookmark bookmark = Table1->bookmark();
        GetFieldList();
        // A page whose names stayed as they were keeps its node and its
        // place; only a page with new names moves to its new path.
        if (oldPath == PathList)
            node = TreeView1->nodeOf(bookmark);
        if (!node) {
            if (!oldPath.isEmpty())
                DeleteTreePath(TreeView1, oldPath, 0);
            node = AddTreePath(TreeView1, PathList, bookmark);
        }
        update.release();
        // While going to a page the user chose, that page's node is selected
        // once the move is done; selecting the stored one in between would
        // only scroll the tree away to where the stored page now stands.
        if (node && !m_choosingPage)
            selectNode(node);
    }
}

void TForm1::Table1AfterDelete() {
    DeleteTreePath(TreeView1, PathList, 0);
    syncPageSource();
}

// The editor and the record commands work on the page whose node is
// selected. With none (an empty book, the last page deleted) there is nothing
// to edit: the editor stays empty and read-only until "Yeni" makes a page.
void TForm1::syncPageSource() {
    const QTreeWidgetItem* current = TreeView1->currentItem();
    const bool onPage = current && current->data(0, Qt::UserRole).isValid() && Table1->active() &&
                        Table1->recordCount() > 0;
    if (!onPage)
        DataSource1->setEnabled(false);
}

void TForm1::Table1AfterScroll() {
    // While the tree is being filled the counter is written once, at the end.
    if (Table1->controlsDisabled()) {
        m_scrollPending = true;
        return;
    }
    m_scrollPending = false;
    const int number = Table1->recNo();
    setPanelText(0, QStringLiteral("  Toplam %1 konu - Gösterilen  %2.")
                        .arg(Table1->recordCount())
                        .arg(number));
    setPanelText(1, QString::number(number));
}

void TForm1::BtnSilClick() {
    // Nothing to delete (the book closed or empty, or read-only): say so
    // before asking anything.
    Table1->checkCanRemove();
    // Only the page on screen is deleted: with a topic or nothing selected
    // the table's record is one the user does not see.
    if (!pageShown())
        throw platform::Error(
            QStringLiteral("Silinecek sayfa seçilmedi; önce konu ağacında bir alt konu seçin"));
    QString name = Table1->fieldText(QStringLiteral("Altkonu"));
    name.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString question =
        QLatin1Char('\'') + name + QStringLiteral("' adlı alt konu silinsin mi?");
    if (platform::messageDlg(question, platform::MsgDlgType::Warning,
                             platform::mbYes | platform::mbNo) == platform::mbYes)
        Table1->remove();
}

void TForm1::BtnYeniClick() {
    // Without a book the dialog's boxes would take no typing: say so instead.
    if (!Table1->active())
        throw platform::Error(QStringLiteral("Kitap açık değil; bu işlem yapılamaz."));
    if (!FrmBaslik)
        return;
    // Closing the dialog drops whatever is pending on the table. The page
    // typed in the editor is stored first (or, unchanged, dropped), as moving
    // to another page would, so that only the dialog's own work can be lost.
    Table1->checkBrowseMode();
    FrmBaslik->exec();
}

void TForm1::UpdateActions() {
    const bool open = Table1->active() && Table1->canModify();
    DataSetEdit1->setEnabled(open && Table1->state() == data::TableState::Browse &&
                             Table1->recordCount() > 0);
    DataSetPost1->setEnabled(open && Table1->isEditing());
    BtnDuzen->setEnabled(DataSetEdit1->isEnabled());
    BtnKaydet->setEnabled(DataSetPost1->isEnabled());
}

bool TForm1::FormClose() {
    if (!Table1->isEditing())
        return true;
    const int answer =
        platform::plainMessageBox(QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"),
                                  QStringLiteral("Dikkat !"), platform::mbYes | platform::mbNo);
    // Esc or the box's close button decides nothing: the window stays open
    // with the page still being edited. Only "Hayır" throws the work away.
    if (answer == platform::mbYes)
        Table1->post();
    else if (answer == platform::mbNo)
        Table1->cancel();
    else
        return false;
    return true;
}
