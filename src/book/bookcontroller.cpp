// The book subsystem's controller: opening the table, filling the topic
// tree, keeping the tree in step with the table's events, the record
// commands, the save-or-discard question, and bringing the book file up to
// the current layout.

#include "book/bookcontroller.h"

#include "book/baslik.h"
#include "book/conflictname.h"
#include "book/pagenames.h"
#include "book/topictree.h"
#include "book/treefunc.h"
#include "bound/dbrichedit.h"
#include "data/booklayout.h"
#include "data/datasource.h"
#include "data/draftstore.h"
#include "platform/application.h"
#include "platform/commands.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "platform/profile.h"
#include "platform/programpaths.h"
#include "platform/statuspanels.h"
#include "platform/wipe.h"
#include "richedit/pagecompare.h"

#include <QAction>
#include <QDate>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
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

} // namespace

BookController::BookController(data::BookTable* table, data::DataSource* source, TopicTree* tree,
                               bound::DBRichEdit* editor, platform::StatusPanels* status,
                               QWidget* window)
    : QObject(window), m_table(table), m_source(source), m_tree(tree), m_editor(editor),
      m_status(status), m_window(window) {
    setObjectName(QStringLiteral("BookController"));
    createCommands();
    // Table and tree handlers run inside the error guard: no error unwinds
    // through Qt's signal or view code.
    using platform::guarded;
    using Self = BookController;
    connect(m_table, &data::BookTable::afterInsert, this, guarded(this, &Self::Table1AfterInsert));
    connect(m_table, &data::BookTable::beforeEdit, this, guarded(this, &Self::Table1BeforeEdit));
    connect(m_table, &data::BookTable::afterPost, this, guarded(this, &Self::Table1AfterPost));
    connect(m_table, &data::BookTable::beforeDelete, this,
            guarded(this, &Self::Table1BeforeDelete));
    connect(m_table, &data::BookTable::afterDelete, this, guarded(this, &Self::Table1AfterDelete));
    connect(m_table, &data::BookTable::beforeWrite, this, guarded(this, &Self::makeWayForWrite));
    connect(m_table, &data::BookTable::afterScroll, this, guarded(this, &Self::Table1AfterScroll));
    connect(m_tree, &QTreeWidget::currentItemChanged, this, guarded(this, &Self::TreeView1Change));
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this,
            guarded(this, &Self::TreeView1SelectionChange));
    // A caption edited in place is stored once the tree is done with its
    // editor: storing deletes and remakes nodes, and may ask the user.
    connect(m_tree, &TopicTree::renameRequested, this, guarded(this, &Self::TreeView1Rename),
            Qt::QueuedConnection);
    m_tree->setRenameAllowed([this] { return canRenameInTree(); });
}

BookController::~BookController() = default;

// The record commands. "Kaydet" in the Dosya menu is the tool bar's
// "Kaydet" with the menu's key and status text; it follows that command.
void BookController::createCommands() {
    using platform::guarded;
    m_edit = platform::makeCommand(this, {"DataSetEdit1", "Düzenle", {}, 2, nullptr});
    connect(m_edit, &QAction::triggered, this, guarded([this] { m_table->edit(); }));
    m_post = platform::makeCommand(this, {"DataSetPost1", "Kaydet", {}, 3, nullptr});
    connect(m_post, &QAction::triggered, this,
            guarded([this] { storeOrResolve([this] { m_table->post(); }); }));
    QAction* add = platform::makeCommand(
        this, {"Yeni1", "Yeni ...", QKeySequence(Qt::CTRL | Qt::Key_N), 0, "Yeni kayıt ekle"});
    connect(add, &QAction::triggered, this, guarded(this, &BookController::BtnYeniClick));
    QAction* remove = platform::makeCommand(this, {"Sil1", "Sil", {}, 1, "Aktif kaydı sil"});
    connect(remove, &QAction::triggered, this, guarded(this, &BookController::BtnSilClick));
    QAction* save =
        platform::makeCommand(this, {"Kaydet1", "Kaydet", QKeySequence(Qt::CTRL | Qt::Key_S), 3,
                                     "Değişiklikleri kaydet"});
    connect(save, &QAction::triggered, m_post, &QAction::trigger);
    connect(m_post, &QAction::enabledChanged, save, &QAction::setEnabled);
    save->setEnabled(m_post->isEnabled());
}

void BookController::open() {
    openBook();
    // A page that cannot be read is reported; the window still opens, with
    // the tree as far as it was filled and an empty editor.
    platform::runGuarded([this] { fillTree(); });
    Q_EMIT bookChanged();
}

void BookController::clearBook() {
    // The upgrade of the book being closed stops (keeping nothing); the
    // next book gets its own once it is open.
    delete m_layoutUpgrade;
    m_layoutUpgrade = nullptr;
    m_table->close();
    m_source->setEnabled(false);
    m_tree->clearNodes();
    PathList.clear();
    // The counter of the book closed would otherwise stay on.
    m_status->setPanelText(0, QString());
    m_status->setPanelText(1, QString());
    m_openError.clear();
}

// Closes the book shown and opens the file as a start with that book would:
// its password from the settings file that goes with it (or remembered, or
// asked for), an old book offered for conversion, the tree filled and its
// first page shown. A file that cannot be opened is reported once and
// leaves the window without a book.
void BookController::openFile(const QString& fileName, const QString& knownPassword) {
    clearBook();
    setupProgramPaths(fileName);
    QString password = knownPassword.isEmpty() ? BookPassword() : knownPassword;
    m_table->setPassword(password);
    platform::wipe(password);
    m_passwordKnown = !knownPassword.isEmpty();
    const auto forget = qScopeGuard([this] { m_passwordKnown = false; });
    try {
        openBook();
        fillTree();
    } catch (...) {
        UpdateActions();
        Q_EMIT bookChanged();
        throw;
    }
    UpdateActions();
    Q_EMIT bookChanged();
    // A book opened in a window already shown is brought up to the current
    // layout as the first one was, once the opening is over.
    if (m_window->isVisible())
        QTimer::singleShot(0, this,
                           [this] { platform::runGuarded([this] { startLayoutUpgrade(); }); });
}

void BookController::closeBook() {
    clearBook();
    UpdateActions();
    Q_EMIT bookChanged();
}

void BookController::openBook() {
    m_table->setFileName(BookFileName());
    m_openError.clear();
    // An old book is converted first when the user wants; otherwise the book
    // stays closed, as for a book that cannot be opened. A book converted
    // from one without a password gets the one the user chose.
    QString password = m_table->password();
    const auto wipePassword = qScopeGuard([&password] { platform::wipe(password); });
    const bool canOpen =
        m_passwordKnown || !m_prepare || m_prepare(m_table->fileName(), password, m_window);
    m_table->setPassword(password);
    if (!canOpen)
        return;
    try {
        m_table->open();
    } catch (const platform::Error& error) {
        // Start-up goes on with the book closed and an empty tree.
        m_openError = withMissingBookHelp(error.text(), BookFileName());
        if (!m_quiet)
            report(platform::Error(m_openError));
    }
}

void BookController::fillTree() {
    PathList.clear();
    if (!m_table->active())
        return;
    {
        TreeUpdate update(m_tree, &m_treeUpdating);
        m_table->disableControls();
        // A big book gets only its topic nodes here; a topic's subtopic
        // nodes are made when it is opened or one of them is looked up.
        m_tree->beginFill(m_table->recordCount());
        try {
            // The walk from the first record to the last, as First and Next
            // would make it, without moving the table for each page.
            m_table->walkNames(
                [this](const QString& konu, const QString& altkonu, data::Bookmark bookmark) {
                    m_tree->fillPage(konu, altkonu, bookmark);
                });
        } catch (...) {
            m_tree->endFill();
            m_table->enableControls();
            throw;
        }
        m_tree->endFill();
        PathList.clear();
        m_table->enableControls();
    }
    if (m_scrollPending)
        Table1AfterScroll();
    // The second node in display order: the first subtopic of the first topic.
    QTreeWidgetItem* first = m_tree->topLevelItem(0);
    if (!first)
        return;
    m_tree->makeChildren(first);
    QTreeWidgetItem* second = first->childCount() > 0 ? first->child(0) : m_tree->topLevelItem(1);
    if (second)
        selectNode(second);
}

QStringList& BookController::GetFieldList() {
    PathList.clear();
    PathList << m_table->fieldText(QStringLiteral("Konu"))
             << m_table->fieldText(QStringLiteral("Altkonu"));
    return PathList;
}

void BookController::selectNode(QTreeWidgetItem* node) {
    if (node->parent())
        node->parent()->setExpanded(true);
    if (m_tree->currentItem() == node) {
        TreeView1Change(node);
    } else {
        m_tree->setCurrentItem(node);
    }
    // The selection change may have changed the tree: show what is selected
    // now rather than the node we were given.
    if (QTreeWidgetItem* current = m_tree->currentItem())
        m_tree->scrollToItem(current);
}

void BookController::TreeView1Change(QTreeWidgetItem* node) {
    if (m_treeUpdating)
        return;
    const QVariant data = node ? node->data(0, Qt::UserRole) : QVariant();
    m_source->setEnabled(data.isValid());
    if (!data.isValid())
        return;
    const data::Bookmark chosen = data.toLongLong();
    // Going to the chosen page may first store the page being edited, and the
    // after-post tree update deletes and re-adds nodes, the chosen one among
    // them when it is the edited page. From here on nodes are found by
    // their bookmarks.
    node = nullptr;
    const TreePlace place(m_tree, chosen);
    try {
        const Flag choosing(m_choosingPage);
        if (!storeOrResolve([this, chosen] { m_table->gotoBookmark(chosen); })) {
            // The user kept the page being edited: it stays shown.
            selectShownPage();
            return;
        }
    } catch (...) {
        // The page being edited could not be stored and is still shown.
        selectShownPage();
        throw;
    }
    selectShownPage();
    place.restore();
}

void BookController::selectShownPage() {
    QTreeWidgetItem* shown = m_tree->nodeOf(m_table->bookmark());
    if (!shown)
        return;
    m_source->setEnabled(true);
    if (m_tree->currentItem() == shown && m_tree->selectedItems() == QList{shown})
        return;
    const QSignalBlocker blocker(m_tree);
    m_tree->setCurrentItem(shown);
}

void BookController::TreeView1SelectionChange() {
    // The highlighted node is always the selected one, whose page is shown.
    // A view may move the highlight on its own, after a click whose
    // selection change stored a page and so moved the rows under the mouse,
    // or after a click on the empty area below the nodes.
    if (m_treeUpdating)
        return;
    QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || m_tree->selectedItems() == QList{current})
        return;
    const QSignalBlocker blocker(m_tree);
    m_tree->setCurrentItem(current);
}

bool BookController::pageShown() const {
    const QTreeWidgetItem* current = m_tree->currentItem();
    if (!current || !m_source->enabled() || !m_table->active() || m_table->isEmpty())
        return false;
    const QVariant data = current->data(0, Qt::UserRole);
    return data.isValid() && data.toLongLong() == m_table->bookmark();
}

// A caption edited in place in the tree: the new name is stored, through the
// checks of the new topic dialog, or refused with its message; the node shows
// the old caption until the name is stored.
void BookController::TreeView1Rename(const QStringList& path, const QString& text) {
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

bool BookController::canRenameInTree() const {
    return !m_editor->isReadOnly() && m_table->canModify();
}

// The page is renamed as the dialog renames it: made the current record,
// edited and stored; the after-post update moves its node to the new name.
void BookController::renameSubtopic(const QStringList& path, const QString& text) {
    QTreeWidgetItem* node = FindTreeChild(m_tree, FindTreeChild(m_tree, nullptr, path[0]), path[1]);
    const QVariant data = node ? node->data(0, Qt::UserRole) : QVariant();
    if (!data.isValid())
        return;
    const data::Bookmark page = data.toLongLong();
    const data::Bookmark owner = m_table->find(path[0], text);
    if (owner != 0 && owner != page) {
        pagenames::refuseDuplicate();
        return;
    }
    // Usually the page is the one shown; otherwise it is shown first, as a
    // click on it would (which stores the page being edited).
    if (m_table->bookmark() != page || !m_source->enabled())
        selectNode(node);
    node = nullptr;
    if (m_table->bookmark() != page)
        return;
    const bool wasEditing = m_table->isEditing();
    m_table->edit();
    m_table->setFieldValue(QStringLiteral("Altkonu"), text);
    try {
        m_table->post();
    } catch (...) {
        // The refused name is not left pending: the page keeps its own.
        if (wasEditing)
            m_table->setFieldValue(QStringLiteral("Altkonu"), path[1]);
        else
            m_table->cancel();
        throw;
    }
}

// Every page of the topic gets the new topic in one store. The topic node
// keeps its place; given the name of another topic, its pages join that
// topic's end, unless one of them has a subtopic that topic has already.
void BookController::renameTopic(const QString& from, const QString& to) {
    QTreeWidgetItem* topic = FindTreeChild(m_tree, nullptr, from);
    if (!topic)
        return;
    if (QTreeWidgetItem* other = FindTreeChild(m_tree, nullptr, to)) {
        m_tree->makeChildren(topic);
        for (int i = 0; i < topic->childCount(); ++i) {
            if (FindTreeChild(m_tree, other, topic->child(i)->text(0))) {
                pagenames::refuseDuplicate();
                return;
            }
        }
    }
    topic = nullptr;
    m_table->renameTopic(from, to);
    // Storing a pending page first may have changed the tree: nodes are
    // looked up again.
    const bool topicSelected =
        m_tree->currentItem() && m_tree->currentItem() == FindTreeChild(m_tree, nullptr, from);
    QTreeWidgetItem* selectAfter = nullptr;
    {
        TreeUpdate update(m_tree, &m_treeUpdating);
        topic = FindTreeChild(m_tree, nullptr, from);
        QTreeWidgetItem* other = FindTreeChild(m_tree, nullptr, to);
        if (!other) {
            m_tree->renameNode(topic, to);
            selectAfter = topic;
        } else {
            m_tree->makeChildren(topic);
            QList<std::pair<QString, QVariant>> pages;
            for (int i = 0; i < topic->childCount(); ++i)
                pages.append({topic->child(i)->text(0), topic->child(i)->data(0, Qt::UserRole)});
            m_tree->deleteNode(topic);
            topic = nullptr;
            for (const auto& [subtopic, data] : pages)
                AddTreePath(m_tree, {to, subtopic}, data);
            selectAfter = FindTreeChild(m_tree, nullptr, to);
        }
    }
    // The selection stays with what was selected: the renamed topic, or the
    // page shown.
    if (topicSelected && selectAfter)
        selectNode(selectAfter);
    else if (m_source->enabled())
        selectShownPage();
}

void BookController::Table1AfterInsert() {
    PathList.clear();
}

void BookController::Table1BeforeEdit() {
    GetFieldList();
}

void BookController::Table1BeforeDelete() {
    GetFieldList();
}

void BookController::Table1AfterPost() {
    QTreeWidgetItem* node = nullptr;
    {
        TreeUpdate update(m_tree, &m_treeUpdating);
        const QStringList oldPath = PathList;
        const data::Bookmark bookmark = m_table->bookmark();
        GetFieldList();
        // A page whose names stayed as they were keeps its node and its
        // place; only a page with new names moves to its new path.
        if (oldPath == PathList)
            node = m_tree->nodeOf(bookmark);
        if (!node) {
            if (!oldPath.isEmpty())
                DeleteTreePath(m_tree, oldPath, 0);
            node = AddTreePath(m_tree, PathList, bookmark);
        }
        update.release();
        // While going to a page the user chose, that page's node is selected
        // once the move is done; selecting the stored one in between would
        // only scroll the tree away to where the stored page now stands.
        if (node && !m_choosingPage)
            selectNode(node);
    }
}

void BookController::Table1AfterDelete() {
    DeleteTreePath(m_tree, PathList, 0);
    syncPageSource();
}

// The editor and the record commands work on the page whose node is
// selected. With none (an empty book, the last page deleted) there is nothing
// to edit: the editor stays empty and read-only until "Yeni" makes a page.
void BookController::syncPageSource() {
    const QTreeWidgetItem* current = m_tree->currentItem();
    const bool onPage = current && current->data(0, Qt::UserRole).isValid() && m_table->active() &&
                        m_table->recordCount() > 0;
    if (!onPage)
        m_source->setEnabled(false);
}

void BookController::Table1AfterScroll() {
    // While the tree is being filled the counter is written once, at the end.
    if (m_table->controlsDisabled()) {
        m_scrollPending = true;
        return;
    }
    m_scrollPending = false;
    const int number = m_table->recNo();
    m_status->setPanelText(0, QStringLiteral("  Toplam %1 konu - Gösterilen  %2.")
                                  .arg(m_table->recordCount())
                                  .arg(number));
    m_status->setPanelText(1, QString::number(number));
}

void BookController::BtnSilClick() {
    // Nothing to delete (the book closed or empty, or read-only): say so
    // before asking anything.
    m_table->checkCanRemove();
    // Only the page on screen is deleted: with a topic or nothing selected
    // the table's record is one the user does not see.
    if (!pageShown())
        throw platform::Error(
            QStringLiteral("Silinecek sayfa seçilmedi; önce konu ağacında bir alt konu seçin"));
    QString name = m_table->fieldText(QStringLiteral("Altkonu"));
    name.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString question =
        QLatin1Char('\'') + name + QStringLiteral("' adlı alt konu silinsin mi?");
    if (platform::messageDlg(question, platform::MsgDlgType::Warning,
                             platform::mbYes | platform::mbNo) == platform::mbYes)
        m_table->remove();
}

void BookController::BtnYeniClick() {
    // Without a book the dialog's boxes would take no typing: say so instead.
    if (!m_table->active())
        throw platform::Error(QStringLiteral("Kitap açık değil; bu işlem yapılamaz."));
    if (!FrmBaslik)
        return;
    // Closing the dialog drops whatever is pending on the table. The page
    // typed in the editor is stored first (or, unchanged, dropped), as moving
    // to another page would, so that only the dialog's own work can be lost.
    if (!storeOrResolve([this] { m_table->checkBrowseMode(); }))
        return;
    FrmBaslik->exec();
}

void BookController::UpdateActions() {
    const bool open = m_table->active() && m_table->canModify();
    m_edit->setEnabled(open && m_table->state() == data::TableState::Browse &&
                       m_table->recordCount() > 0);
    m_post->setEnabled(open && m_table->isEditing());
}

bool BookController::askToSave() {
    if (!m_table->isEditing())
        return true;
    const int answer =
        platform::plainMessageBox(QStringLiteral("Değişiklikleri kaydetmek istiyor musunuz?"),
                                  QStringLiteral("Dikkat !"), platform::mbYes | platform::mbNo);
    // Esc or the box's close button decides nothing: the window stays open
    // with the page still being edited. Only "Hayır" throws the work away.
    if (answer == platform::mbYes)
        return storeOrResolve([this] { m_table->post(); });
    if (answer == platform::mbNo)
        m_table->cancel();
    else
        return false;
    return true;
}

void BookController::openEarly() {
    // Only a password that needs no asking can be used before the window.
    if (!BookPasswordFromSettings())
        return;
    QString password = BookPassword();
    data::BookTable::openEarly(BookFileName(), password);
    platform::wipe(password);
}

void BookController::beginOpening(data::BookTable* table, bool inBackground) {
    // The password is read here once for the window's opening, and the table
    // is its one holder from now on; openBook() takes this work over (or an
    // opening begun earlier for the same book).
    QString password = BookPassword();
    table->setFileName(BookFileName());
    table->setPassword(password);
    platform::wipe(password);
    if (inBackground && BookPasswordFromSettings())
        table->openInBackground();
}

void BookController::startLayoutUpgrade() {
    // A book opened read-only (or not open) is left exactly as it is.
    if (!m_table->active() || !m_table->canModify() || m_layoutUpgrade)
        return;
    if (!data::layout::needsUpgrade(m_table->layoutVersion(), m_table->hasNamesIndex()))
        return;
    m_layoutUpgrade = new data::BookUpgrade(this);
    m_layoutUpgrade->setObjectName(QStringLiteral("BookUpgrade"));
    connect(m_layoutUpgrade, &data::BookUpgrade::progress, this, [this](int percent) {
        m_status->setPanelText(
            2, QStringLiteral("Kitap hızlı açılış için hazırlanıyor: %%1").arg(percent));
    });
    connect(m_layoutUpgrade, &data::BookUpgrade::finished, this, [this](const QString& error) {
        m_status->setPanelText(
            2, error.isEmpty()
                   ? QStringLiteral("Kitap hızlı açılış için hazırlandı.")
                   : QStringLiteral("Kitap hızlı açılış için hazırlanamadı: %1").arg(error));
    });
    m_layoutUpgrade->start(m_table->fileName(), m_table->password(), m_table->recordCount(),
                           m_table->derivedKey());
}

// The layout upgrade holds the book's write lock while it builds the index,
// which may take longer than a post waits for the lock. The user's write
// goes first: the upgrade lets go (keeping nothing) and starts again from
// the event loop, once the post or delete has returned, whether it went
// through or not.
void BookController::makeWayForWrite() {
    if (!m_layoutUpgrade || !m_layoutUpgrade->stepAside())
        return;
    QTimer::singleShot(0, this,
                       [this] { platform::runGuarded([this] { resumeLayoutUpgrade(); }); });
}

void BookController::resumeLayoutUpgrade() {
    if (!m_layoutUpgrade || m_layoutUpgrade->running() || !m_table->active() ||
        !m_table->canModify())
        return;
    m_layoutUpgrade->start(m_table->fileName(), m_table->password(), m_table->recordCount(),
                           m_table->derivedKey());
}

bool BookController::openPage(data::Bookmark bookmark) {
    if (!m_table->active())
        return false;
    if (QTreeWidgetItem* node = m_tree->nodeOf(bookmark))
        selectNode(node);
    return pageShown() && m_table->bookmark() == bookmark;
}

// A store that meets a page changed by another program never overwrites it
// and never leaves the user stuck: the typed text is kept as a page of its
// own, shown beside the other version, or, asked twice, thrown away.
bool BookController::storeOrResolve(const std::function<void()>& work) {
    // After a choice the table is browsing again, so the work cannot meet
    // the same conflict twice; the bound only guards against a book that
    // keeps changing under us.
    for (int attempt = 0;; ++attempt) {
        try {
            work();
            return true;
        } catch (const data::ConflictError&) {
            if (!m_table->isEditing() || attempt >= 3)
                throw;
            if (!resolveConflict())
                return false;
        }
    }
}

bool BookController::resolveConflict() {
    const QString konu = m_table->fieldText(QStringLiteral("Konu"));
    const QString altkonu = m_table->fieldText(QStringLiteral("Altkonu"));
    const QString kept = conflictname::make(konu, altkonu, QDate::currentDate(),
                                            [this](const QString& topic, const QString& subtopic) {
                                                return m_table->find(topic, subtopic) != 0;
                                            });
    const QString text =
        QStringLiteral(
            "\"%1 / %2\" sayfası, okunduktan sonra başka bir program tarafından değiştirilmiş "
            "ya da silinmiş. Hiçbir şeyin üzerine yazılmadı.\n\n"
            "İkisini de sakla: yazdığınız metin aynı konuda \"%3\" adlı yeni bir alt konu "
            "olarak kaydedilir; diğer programın sayfası olduğu gibi kalır.\n"
            "Diğer sürümü göster: iki metin yan yana gösterilir.\n"
            "Metnimi at: yazdığınız metin atılır, sayfanın diğer sürümü gösterilir.")
            .arg(konu, altkonu, kept);
    for (;;) {
        const int answer =
            platform::choiceBox(text, platform::MsgDlgType::Warning,
                                {{platform::mbYes, QStringLiteral("İkisini de sakla")},
                                 {platform::mbRetry, QStringLiteral("Diğer sürümü göster")},
                                 {platform::mbNo, QStringLiteral("Metnimi at")},
                                 {platform::mbCancel, QStringLiteral("Vazgeç")}});
        if (answer == platform::mbYes) {
            keepBothTexts();
            return true;
        }
        if (answer == platform::mbRetry) {
            showOtherVersion();
            continue;
        }
        if (answer == platform::mbNo) {
            if (platform::messageDlg(QStringLiteral("Yazdığınız metin atılsın mı? Bu işlem geri "
                                                    "alınamaz."),
                                     platform::MsgDlgType::Confirmation,
                                     platform::mbYes | platform::mbNo) != platform::mbYes)
                continue;
            m_table->cancel();
            return true;
        }
        return false;
    }
}

// The typed text becomes a new subtopic of the same topic; the page the
// other program stored stays as it is.
void BookController::keepBothTexts() {
    const QString konu = m_table->fieldText(QStringLiteral("Konu"));
    const QString altkonu = m_table->fieldText(QStringLiteral("Altkonu"));
    const QByteArray mine = m_table->fieldValue(QStringLiteral("Aciklama")).toByteArray();
    const QString kept = conflictname::make(konu, altkonu, QDate::currentDate(),
                                            [this](const QString& topic, const QString& subtopic) {
                                                return m_table->find(topic, subtopic) != 0;
                                            });
    m_table->cancel();
    m_table->insert();
    m_table->setFieldValue(QStringLiteral("Konu"), konu);
    m_table->setFieldValue(QStringLiteral("Altkonu"), kept);
    m_table->setFieldValue(QStringLiteral("Aciklama"), mine);
    // Should this store fail, the new page stays pending with the text.
    m_table->post();
}

void BookController::showOtherVersion() {
    const QByteArray mine = m_table->fieldValue(QStringLiteral("Aciklama")).toByteArray();
    const data::StoredPage other = data::readStoredPage(*m_table, m_table->bookmark());
    richedit::comparePages(m_window, QStringLiteral("Sayfanın iki sürümü"),
                           other.found ? QStringLiteral("Diğer programın kaydettiği sürüm")
                                       : QStringLiteral("Sayfa, diğer program tarafından silinmiş"),
                           other.page, QStringLiteral("Sizin metniniz (kaydedilmedi)"), mine);
}
