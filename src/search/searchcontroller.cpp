#include "search/searchcontroller.h"

#include "data/booktable.h"
#include "platform/commands.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/statuspanels.h"
#include "platform/wipe.h"
#include "richedit/richedit.h"
#include "search/countworker.h"
#include "search/fold.h"
#include "search/indexbuilder.h"
#include "search/pagetext.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QDockWidget>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

#include <sqlcipher/sqlite3.h>

namespace search {

namespace {

// The pause after the last key before the search runs.
constexpr int typingPause = 250;
// Results listed at most; the counts are of all of them.
constexpr int listedResults = 1000;
// The lines shown at once, found before anything is counted.
constexpr int firstScreenLines = 50;
// Counting goes on in slices of this many milliseconds between events.
constexpr int countSlice = 15;
// The role of a result line's HTML (names, then the snippet).
constexpr int HtmlRole = Qt::UserRole + 1;
// Whether the line has its snippet yet.
constexpr int SnippetRole = Qt::UserRole + 2;
constexpr int RowidRole = Qt::UserRole;

// Draws a result line's HTML: the names, and the snippet with bold hits.
class ResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        QTextDocument doc;
        doc.setDefaultFont(opt.font);
        doc.setHtml(index.data(HtmlRole).toString());
        doc.setTextWidth(opt.rect.width());
        painter->save();
        painter->translate(opt.rect.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        if (opt.state & QStyle::State_Selected)
            context.palette.setColor(QPalette::Text, opt.palette.color(QPalette::HighlightedText));
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QTextDocument doc;
        doc.setDefaultFont(option.font);
        doc.setHtml(index.data(HtmlRole).toString());
        doc.setTextWidth(std::max(100, option.rect.width()));
        return QSize(int(doc.idealWidth()), int(doc.size().height()));
    }
};

QString namesHtml(const Result& result) {
    QString html = QStringLiteral("<b>") + result.konu.toHtmlEscaped() + QStringLiteral("</b>");
    if (!result.altkonu.isEmpty())
        html += QStringLiteral(" / ") + result.altkonu.toHtmlEscaped();
    return html;
}

// A result line: its names now, its snippet once it is on the screen.
void addLine(QListWidget* list, const Result& result) {
    auto* item = new QListWidgetItem(list);
    item->setData(RowidRole, result.rowid);
    item->setData(HtmlRole, namesHtml(result));
    item->setData(SnippetRole, false);
    item->setText(result.konu + QStringLiteral(" / ") + result.altkonu);
}

} // namespace

SearchController::SearchController(data::BookTable* table, OpenPage openPage,
                                   richedit::RichEdit* editor, platform::StatusPanels* status,
                                   QMainWindow* window)
    : QObject(window), m_table(table), m_openPage(std::move(openPage)), Yazi(editor),
      m_status(status), m_window(window) {
    setObjectName(QStringLiteral("SearchController"));
    using platform::guarded;
    QAction* search = platform::makeCommand(this, {"KitapAra1", "Kitapta Ara ...",
                                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                                                   24, "Kitabın bütün sayfalarında ara"});
    connect(search, &QAction::triggered, this, guarded(this, &SearchController::KitapAra1Click));

    m_dock = new QDockWidget(QStringLiteral("Kitapta Ara"), window);
    m_dock->setObjectName(QStringLiteral("AramaPaneli"));
    auto* body = new QWidget(m_dock);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 4, 4, 4);
    m_query = new QLineEdit(body);
    m_query->setObjectName(QStringLiteral("AramaKutusu"));
    m_query->setPlaceholderText(QStringLiteral("Aranacak sözcükler, \"söz öbeği\", önek*"));
    m_query->setClearButtonEnabled(true);
    m_plainLetters = new QCheckBox(QStringLiteral("Türkçe harfleri ayırt etme"), body);
    m_plainLetters->setObjectName(QStringLiteral("TurkceHarfler"));
    m_plainLetters->setChecked(true);
    m_count = new QLabel(body);
    m_count->setObjectName(QStringLiteral("AramaSayisi"));
    m_count->setWordWrap(true);
    m_list = new QListWidget(body);
    m_list->setObjectName(QStringLiteral("AramaSonuclari"));
    m_list->setItemDelegate(new ResultDelegate(m_list));
    m_list->setWordWrap(true);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    layout->addWidget(m_query);
    layout->addWidget(m_plainLetters);
    layout->addWidget(m_count);
    layout->addWidget(m_list, 1);
    m_dock->setWidget(body);
    window->addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    m_dock->hide();
    // The size it had when closed is the one it gets back.
    connect(m_dock, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!visible && m_dock->isHidden() && !m_dock->isFloating())
            m_panelSize = dockedSize();
    });

    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(typingPause);
    connect(m_pause, &QTimer::timeout, this, guarded(this, &SearchController::runSearch));
    connect(m_query, &QLineEdit::textChanged, m_pause, qOverload<>(&QTimer::start));
    connect(m_plainLetters, &QCheckBox::toggled, m_pause, qOverload<>(&QTimer::start));
    connect(m_query, &QLineEdit::returnPressed, this, guarded([this] {
                if (m_pause->isActive() || m_list->count() == 0)
                    runSearch();
                openResult(std::max(0, m_list->currentRow()));
            }));
    connect(m_list, &QListWidget::itemActivated, this,
            guarded([this](QListWidgetItem* item) { openResult(m_list->row(item)); }));
    connect(m_list, &QListWidget::itemClicked, this,
            guarded([this](QListWidgetItem* item) { openResult(m_list->row(item)); }));
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            guarded(this, &SearchController::fillList));
    m_query->installEventFilter(this);
    m_list->installEventFilter(this);

    m_countTimer = new QTimer(this);
    m_countTimer->setInterval(0);
    connect(m_countTimer, &QTimer::timeout, this, guarded(this, &SearchController::countSome));

    // Counting with Turkish letters told apart reads every candidate page:
    // on a thread of its own, the panel showing how far it got.
    m_countWorker = new CountWorker(this);
    m_countWorker->setObjectName(QStringLiteral("CountWorker"));
    connect(m_countWorker, &CountWorker::progress, this, guarded([this](qint64) { showCount(); }));
    connect(m_countWorker, &CountWorker::finished, this,
            guarded([this](const Results& results, const QString& error) {
                if (!error.isEmpty()) {
                    // The first screen stays; the next search tries again.
                    showCount();
                    return;
                }
                countsDone(results);
            }));

    // A stored page is taken into the index on a thread of its own.
    m_update = std::make_unique<data::BackgroundWork>(this);

    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    m_retry->setInterval(2000);
    connect(m_retry, &QTimer::timeout, this, guarded(this, &SearchController::startBuild));

    connect(table, &data::BookTable::afterPost, this,
            guarded(this, &SearchController::tableWritten));
    connect(table, &data::BookTable::afterDelete, this,
            guarded(this, &SearchController::tableWritten));
}

SearchController::~SearchController() = default;

bool SearchController::building() const {
    return m_builder && m_builder->running();
}

void SearchController::KitapAra1Click() {
    m_dock->show();
    m_dock->raise();
    m_query->setFocus();
    m_query->selectAll();
}

SearchController::PanelState SearchController::panelState() const {
    PanelState state;
    state.shown = m_dock->isVisibleTo(m_window);
    state.plainLetters = m_plainLetters->isChecked();
    state.area = m_window->dockWidgetArea(m_dock);
    state.floating = m_dock->isFloating();
    // A panel not on the screen keeps the size it had.
    state.size = state.shown && !state.floating ? dockedSize() : m_panelSize;
    return state;
}

int SearchController::dockedSize() const {
    const Qt::DockWidgetArea area = m_window->dockWidgetArea(m_dock);
    const bool across = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    return across ? m_dock->height() : m_dock->width();
}

void SearchController::setPanelState(const PanelState& state) {
    m_plainLetters->setChecked(state.plainLetters);
    Qt::DockWidgetArea area = Qt::LeftDockWidgetArea;
    switch (state.area) {
    case Qt::LeftDockWidgetArea:
    case Qt::RightDockWidgetArea:
    case Qt::TopDockWidgetArea:
    case Qt::BottomDockWidgetArea:
        area = state.area;
        break;
    default:
        break; // a value the file should not hold: the designed place
    }
    if (m_window->dockWidgetArea(m_dock) != area)
        m_window->addDockWidget(area, m_dock);
    m_dock->setFloating(state.floating);
    m_dock->setVisible(state.shown);
    m_panelSize = std::max(0, state.size);
    if (state.shown && !state.floating && state.size > 0) {
        const bool across = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
        m_window->resizeDocks({m_dock}, {state.size}, across ? Qt::Vertical : Qt::Horizontal);
    }
}

BookAccess SearchController::bookAccess() const {
    BookAccess access;
    access.fileName = m_table->fileName();
    access.password = m_table->password().toUtf8();
    access.key = m_table->derivedKey();
    return access;
}

// The counting and the update read the index: they go first.
void SearchController::forgetIndex() {
    stopCounting();
    m_update->stop();
    m_recountAfterUpdate = false;
    m_index.reset();
}

// The counts under way, on this thread or the worker, end; none follow.
void SearchController::stopCounting() {
    m_countTimer->stop();
    m_counting.reset();
    m_countWorker->stop();
}

bool SearchController::counting() const {
    return m_counting != nullptr || m_countWorker->running();
}

void SearchController::dropIndex() {
    if (m_builder)
        m_builder->stop();
    forgetIndex();
    m_scanOnly = false;
    m_ready = false;
    m_retries = 0;
    m_retry->stop();
}

void SearchController::bookChanged() {
    dropIndex();
    m_results = {};
    m_lastQuery = Query();
    m_list->clear();
    m_count->clear();
    if (!m_table->active())
        return;
    // The first build waits until the window is on the screen and the book's
    // own preparation has had its turn.
    QTimer::singleShot(500, this, platform::guarded(this, &SearchController::startBuild));
}

void SearchController::startBuild() {
    if (!m_table->active() || building() || m_ready)
        return;
    if (!m_builder) {
        m_builder = new IndexBuilder(this);
        m_builder->setObjectName(QStringLiteral("IndexBuilder"));
        connect(m_builder, &IndexBuilder::progress, this, [this](int percent) {
            m_status->setPanelText(2,
                                   QStringLiteral("Arama dizini hazırlanıyor: %%1").arg(percent));
        });
        connect(m_builder, &IndexBuilder::finished, this,
                platform::guarded(this, &SearchController::buildFinished));
    }
    BookAccess access = bookAccess();
    m_builder->start(access);
    platform::wipe(access.password);
}

void SearchController::buildFinished(const QString& error, bool noIndex) {
    if (noIndex) {
        // A book being brought up to the current layout gets its identity in
        // a moment; one that cannot be written is searched by reading it.
        if (m_table->active() && m_table->canModify() && ++m_retries < 30) {
            m_retry->start();
            return;
        }
        m_scanOnly = true;
        m_ready = true;
        Q_EMIT indexReady();
        return;
    }
    if (!error.isEmpty()) {
        m_status->setPanelText(2, QStringLiteral("Arama dizini hazırlanamadı: %1").arg(error));
        m_scanOnly = true;
        m_ready = true;
        Q_EMIT indexReady();
        return;
    }
    m_status->setPanelText(2, QStringLiteral("Arama dizini hazır."));
    m_ready = true;
    Q_EMIT indexReady();
    if (!m_lastQuery.isEmpty())
        runSearch();
}

bool SearchController::openIndex() {
    if (m_index)
        return true;
    if (m_scanOnly || !m_table->active())
        return false;
    BookAccess access = bookAccess();
    try {
        m_index = SearchIndex::open(access);
    } catch (const platform::Error&) {
        m_index.reset();
    }
    platform::wipe(access.password);
    return m_index != nullptr;
}

// The index failed: its files go and the first build starts again.
void SearchController::rebuildIndex() {
    const QString file = m_index->fileName();
    forgetIndex();
    if (m_builder)
        m_builder->stop();
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
    m_ready = false;
    startBuild();
}

void SearchController::tableWritten() {
    // The page just stored is found at once: the index takes in the change
    // on a worker, started in the same step as the post or delete, and
    // every search waits for it before it reads the index. The window meanwhile
    // goes on, so that storing a page costs the writer no more than before.
    if (!openIndex())
        return;
    // Counts under way are made again over the changed index.
    const bool recount = counting() || m_recountAfterUpdate;
    m_recountAfterUpdate = false;
    stopCounting();
    settleUpdate();
    if (!m_index)
        return; // the update before failed and the index is being built again
    m_recountAfterUpdate = recount;
    SearchIndex* index = m_index.get();
    data::BackgroundWork::Watch watch;
    watch.intervalMs = 5;
    watch.finished = platform::guarded(this, &SearchController::updateDone);
    m_update->start([index](const std::atomic<bool>&) { index->catchUp(); }, std::move(watch));
}

// Waits for the index's update, if one is under way, and deals with its end.
void SearchController::settleUpdate() {
    if (m_update->running())
        m_update->waitFor(std::numeric_limits<int>::max());
}

void SearchController::updateDone(const QString& error) {
    const bool recount = m_recountAfterUpdate;
    m_recountAfterUpdate = false;
    if (!error.isEmpty()) {
        // A damaged index is built again; the write itself went through.
        rebuildIndex();
        return;
    }
    if (recount)
        startCounting();
    resumeBuild();
}

// An index that started afresh (the book's log went further than it kept,
// or many pages were rewritten) is built again in the background.
void SearchController::resumeBuild() {
    settleUpdate();
    if (m_index && !building() && !m_index->complete()) {
        m_ready = false;
        startBuild();
    }
}

void SearchController::searchNow() {
    m_pause->stop();
    runSearch();
}

// The first screen of results comes first; the counts (and the rest of the
// list) follow, a slice at a time, so that typing goes on meanwhile.
void SearchController::runSearch() {
    m_pause->stop();
    // This search counts anew; the index first takes in the last post.
    m_recountAfterUpdate = false;
    settleUpdate();
    stopCounting();
    m_lastQuery = Query(m_query->text(), m_plainLetters->isChecked());
    m_results = {};
    bool indexed = false;
    if (!m_lastQuery.isEmpty() && m_table->active()) {
        if (openIndex()) {
            try {
                m_index->catchUp();
                m_results = m_index->firstResults(m_lastQuery, firstScreenLines);
                indexed = true;
                resumeBuild();
            } catch (const platform::Error&) {
                // A damaged index: it goes and is built again; this search
                // reads the pages meanwhile.
                rebuildIndex();
            }
        }
        if (!indexed) {
            data::SqliteDb db;
            BookAccess access = bookAccess();
            if (db.open(access.fileName) == SQLITE_OK) {
                db.keyWith(access.key, access.password);
                m_results = scanBook(db, m_lastQuery);
            }
            platform::wipe(access.password);
        }
    }
    m_list->clear();
    const int listed = int(std::min<size_t>(m_results.pages.size(), listedResults));
    for (int i = 0; i < listed; ++i) {
        const Result& result = m_results.pages[size_t(i)];
        addLine(m_list, result);
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    fillList();
    if (indexed && m_results.found < 0)
        startCounting();
    else
        showCount();
    Q_EMIT searched();
}

void SearchController::startCounting() {
    settleUpdate();
    if (!m_index || m_lastQuery.isEmpty())
        return;
    if (!m_lastQuery.plainLetters()) {
        BookAccess access = bookAccess();
        m_countWorker->start(access, m_lastQuery, size_t(listedResults));
        platform::wipe(access.password);
        // A small book is counted at once, without a "counting" line between.
        if (!m_countWorker->finishWithin(countSlice))
            showCount();
        return;
    }
    m_counting = std::make_unique<Counting>(*m_index, m_lastQuery, size_t(listedResults));
    // A small book is counted at once, without a "counting" line between.
    countSome();
}

void SearchController::countSome() {
    if (!m_counting)
        return;
    bool done = false;
    try {
        done = m_counting->step(countSlice);
    } catch (const platform::Error&) {
        // The index failed under the counting: the next search finds out
        // and builds it again; the first screen stays.
        m_countTimer->stop();
        m_counting.reset();
        showCount();
        return;
    }
    if (!done) {
        showCount();
        if (!m_countTimer->isActive())
            m_countTimer->start();
        return;
    }
    m_countTimer->stop();
    const Results results = m_counting->results();
    m_counting.reset();
    countsDone(results);
}

void SearchController::countsDone(const Results& results) {
    m_results = results;
    // The first screen is the head of the counted list: what it lacks is
    // added below it, the lines shown (and the one chosen) stay.
    QSet<qint64> shown;
    for (int row = 0; row < m_list->count(); ++row)
        shown.insert(m_list->item(row)->data(RowidRole).toLongLong());
    for (const Result& result : m_results.pages) {
        if (m_list->count() >= listedResults)
            break;
        if (shown.contains(result.rowid))
            continue;
        addLine(m_list, result);
    }
    if (m_list->currentRow() < 0 && m_list->count() > 0)
        m_list->setCurrentRow(0);
    fillList();
    showCount();
    Q_EMIT counted();
}

void SearchController::showCount() {
    if (m_lastQuery.isEmpty()) {
        m_count->clear();
        return;
    }
    QString text;
    if (counting()) {
        text = m_results.pages.empty()
                   ? QStringLiteral("Aranıyor …")
                   : QStringLiteral("Sonuçlar sayılıyor … (şimdiye dek %1 sayfa)")
                         .arg(m_counting ? m_counting->pagesSoFar() : m_countWorker->pagesSoFar());
    } else if (m_results.found < 0) {
        text = QStringLiteral("İlk %1 sayfa gösteriliyor.").arg(m_results.pages.size());
    } else {
        text = m_results.found == 0
                   ? QStringLiteral("Bulunamadı.")
                   : QStringLiteral("%1 sayfada %2 sonuç").arg(m_results.found).arg(m_results.hits);
        if (m_results.found > qint64(m_list->count()) && m_list->count() >= listedResults)
            text += QStringLiteral(" (ilk %1 sayfa listelendi)").arg(m_list->count());
    }
    if (m_results.partial || (!m_ready && !m_scanOnly))
        text += QStringLiteral("\nArama dizini hazırlanıyor; şimdilik bulunanlar gösteriliyor.");
    m_count->setText(text);
}

// The snippets of the lines on the screen (and a few more), read from their
// pages once.
void SearchController::fillList() {
    if (m_list->count() == 0)
        return;
    int first = m_list->row(m_list->itemAt(0, 0));
    if (first < 0)
        first = 0;
    const int last = std::min(m_list->count(), first + 40);
    data::SqliteDb db;
    bool opened = false;
    for (int row = first; row < last; ++row) {
        QListWidgetItem* item = m_list->item(row);
        if (item->data(SnippetRole).toBool())
            continue;
        if (!opened) {
            BookAccess access = bookAccess();
            if (db.open(access.fileName) != SQLITE_OK)
                return;
            db.keyWith(access.key, access.password);
            platform::wipe(access.password);
            opened = true;
        }
        data::SqliteStatement page(db, "SELECT Aciklama FROM Sarmalkent WHERE rowid = ?1");
        page.bind(1, item->data(RowidRole).toLongLong());
        QString html = item->data(HtmlRole).toString();
        if (page.step()) {
            const QVariant bytes = page.columnValue(0);
            const QString text =
                pageText(bytes.typeId() == QMetaType::QString ? bytes.toString().toUtf8()
                                                              : bytes.toByteArray());
            html += QStringLiteral("<br>") + snippet(text, m_lastQuery);
        }
        item->setData(HtmlRole, html);
        item->setData(SnippetRole, true);
    }
}

void SearchController::openResult(int row) {
    if (row < 0 || row >= m_list->count())
        return;
    m_list->setCurrentRow(row);
    selectHit(row, true, false);
}

// Opens the result's page (when not shown) and selects its first hit going
// forward (or last going back), or the next one after the caret.
bool SearchController::selectHit(int row, bool forward, bool fromCaret) {
    const qint64 rowid = m_list->item(row)->data(RowidRole).toLongLong();
    if (m_table->bookmark() != rowid || m_table->state() == data::TableState::Insert) {
        if (!m_openPage(rowid))
            return false;
        fromCaret = false;
    }
    QTextDocument* document = Yazi->document();
    const QString folded = foldForSearch(document->toPlainText(), m_lastQuery.plainLetters());
    const std::vector<Query::Hit> hits = m_lastQuery.hits(folded);
    if (hits.empty())
        return !fromCaret;
    const QTextCursor caret = Yazi->textCursor();
    const Query::Hit* chosen = nullptr;
    if (!fromCaret) {
        chosen = forward ? &hits.front() : &hits.back();
    } else if (forward) {
        for (const auto& hit : hits)
            if (hit.start >= caret.selectionEnd()) {
                chosen = &hit;
                break;
            }
    } else {
        for (auto it = hits.rbegin(); it != hits.rend(); ++it)
            if (it->start + it->length <= caret.selectionStart()) {
                chosen = &*it;
                break;
            }
    }
    if (!chosen)
        return false;
    QTextCursor cursor(document);
    cursor.setPosition(int(chosen->start));
    cursor.setPosition(int(chosen->start + chosen->length), QTextCursor::KeepAnchor);
    Yazi->setTextCursor(cursor);
    Yazi->ensureCursorVisible();
    return true;
}

void SearchController::goToHit(bool forward) {
    if (m_lastQuery.isEmpty() || m_list->count() == 0)
        return;
    int row = std::max(0, m_list->currentRow());
    const qint64 shown = m_table->bookmark();
    if (m_list->item(row)->data(RowidRole).toLongLong() == shown && selectHit(row, forward, true))
        return;
    if (m_list->item(row)->data(RowidRole).toLongLong() != shown) {
        // Not on the result's page yet: its first hit.
        if (selectHit(row, forward, false))
            return;
    }
    for (int step = 1; step < m_list->count(); ++step) {
        const int next = forward ? (row + step) % m_list->count()
                                 : (row - step + m_list->count()) % m_list->count();
        m_list->setCurrentRow(next);
        if (selectHit(next, forward, false))
            return;
        if (m_table->bookmark() != m_list->item(next)->data(RowidRole).toLongLong())
            return; // the user kept the page being edited
    }
}

bool SearchController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_F3) {
            // F3 in the panel goes through the book's hits, not the page's.
            event->accept();
            if (event->type() == QEvent::KeyPress)
                platform::runGuarded([&] { goToHit(!(key->modifiers() & Qt::ShiftModifier)); });
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace search
