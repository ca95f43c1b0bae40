/*
 * Connects the book table's posts and the three history commands to the work behind them. The
 * commands open a modal dialog or clear the history, and refuse by throwing when the table is not
 * in a fit state. Each post queues a thinning on the event loop and may start a backup on a worker
 * thread, which sends its result back through a queued call. Flags keep a run of posts from piling
 * up either job, and the worker has to be joined before its thread object is replaced or
 * destroyed.
 */
#include "history/historycontroller.h"

#include "data/booktable.h"
#include "history/historydialogs.h"
#include "platform/commands.h"
#include "platform/error.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "platform/profile.h"
#include "platform/programpaths.h"
#include "platform/wipe.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

HistoryController::HistoryController(data::BookTable* table, QWidget* window)
    : QObject(window), m_table(table), m_window(window), m_recorder(*table) {
    setObjectName(QStringLiteral("HistoryController"));
    m_history = platform::makeCommand(this, {"SayfaGecmisi1",
                                             "Sayfa Geçmişi ...",
                                             {},
                                             -1,
                                             "Sayfanın eski sürümlerini göster, geri yükle"});
    m_deleted = platform::makeCommand(
        this, {"Silinenler1", "Silinenler ...", {}, -1, "Silinen sayfaları göster, geri yükle"});
    m_clear = platform::makeCommand(
        this,
        {"GecmisiTemizle1", "Geçmişi Temizle", {}, -1, "Sayfaların bütün eski sürümlerini sil"});
    // The handlers throw to refuse, and an exception must not leave a slot into Qt's event loop,
    // so they are connected through platform::guarded instead of directly.
    connect(m_history, &QAction::triggered, this,
            platform::guarded(this, &HistoryController::showHistory));
    connect(m_deleted, &QAction::triggered, this,
            platform::guarded(this, &HistoryController::showDeleted));
    connect(m_clear, &QAction::triggered, this,
            platform::guarded(this, &HistoryController::clearHistory));
    connect(m_table, &data::BookTable::afterPost, this,
            platform::guarded(this, &HistoryController::afterPost));
    m_recorder.setDamageReport([this](const QString& text) { reportDamage(text); });
    // The page's popup menu (the editor's controllers made it already).
    if (auto* popup = m_window->findChild<QMenu*>(QStringLiteral("PopupMenu"))) {
        popup->addSeparator();
        QAction* item = popup->addAction(m_history->text());
        item->setObjectName(QStringLiteral("SayfaGecmisi2"));
        connect(item, &QAction::triggered, m_history, &QAction::trigger);
        // The popup entry is an action of its own, so the command's enabled state has to be copied
        // to it by hand.
        connect(m_history, &QAction::changed, item,
                [this, item] { item->setEnabled(m_history->isEnabled()); });
    }
}

// Destroying a joinable std::thread ends the program, so closing blocks until the worker is done.
// The result it queued is then dropped with this object, and backupDone is not emitted for it.
HistoryController::~HistoryController() {
    waitForBackup();
}

data::history::Budget HistoryController::budget() const {
    const QString ini = IniFileName();
    data::history::Budget budget;
    budget.keepAllDays =
        std::max(0, platform::getPrivateProfileInt(Section, QStringLiteral("TamGun"), 30, ini));
    // A value below 1 counts as 1. The widening to qint64 comes before the multiplication, because
    // 2048 MB is already 2147483648 bytes, one more than a 32-bit int holds; the default 50 gives
    // 52428800.
    budget.maxBytes = qint64(std::max(1, platform::getPrivateProfileInt(
                                             Section, QStringLiteral("EnCokMB"), 50, ini))) *
                      1024 * 1024;
    return budget;
}

QString HistoryController::backupFolder() const {
    return platform::getPrivateProfileString(Section, QStringLiteral("YedekKlasoru"), QString(),
                                             IniFileName());
}

void HistoryController::showHistory() {
    if (!m_table->active() || m_table->recordCount() == 0 ||
        m_table->state() == data::TableState::Insert)
        throw platform::Error(QStringLiteral("Geçmişi gösterilecek sayfa seçilmedi."));
    SayfaGecmisiDlg dialog(m_table, &m_recorder, m_window);
    dialog.exec();
}

void HistoryController::showDeleted() {
    if (!m_table->active())
        throw platform::Error(QStringLiteral("Kitap açık değil; bu işlem yapılamaz."));
    SilinenlerDlg dialog(m_table, &m_recorder, m_window);
    dialog.exec();
}

data::Bookmark HistoryController::restoreDeleted(qint64 id) {
    m_recorder.restoreDeleted(id);
    // The bookmark is the table's position after the restore, so this relies on the recorder
    // leaving the table on the page it brought back.
    return m_table->bookmark();
}

void HistoryController::clearHistory() {
    if (!m_table->active() || !m_table->canModify())
        throw platform::Error(QStringLiteral("Kitap açık değil ya da salt okunur; geçmiş "
                                             "temizlenemez."));
    if (platform::messageDlg(QStringLiteral("Bütün sayfaların eski sürümleri kalıcı olarak "
                                            "silinsin mi? Bu işlem geri alınamaz."),
                             platform::MsgDlgType::Warning,
                             platform::mbYes | platform::mbNo) != platform::mbYes)
        return;
    data::history::clearAll(m_table->connection());
}

// Three posts made before the event loop runs the timer lead to one thinning. startBackup() is
// called on every post and decides for itself whether there is anything to do.
void HistoryController::afterPost() {
    // Off the typing path: once the window has nothing else to do.
    if (!m_thinPending) {
        m_thinPending = true;
        QTimer::singleShot(0, this, platform::guarded(this, &HistoryController::thinNow));
    }
    startBackup();
}

void HistoryController::thinNow() {
    // Lowered before the early returns; otherwise one skipped thinning would keep later posts from
    // queuing another.
    m_thinPending = false;
    // The book may have been closed, or a new edit begun, between the post and this call. Skipping
    // loses nothing, since the next post queues a thinning again.
    if (!m_table->active() || m_table->isEditing() ||
        !data::history::hasTables(m_table->connection()))
        return;
    try {
        data::history::thin(m_table->connection(), budget(), data::history::nowMs());
    } catch (const platform::Error& error) {
        // A history that cannot be thinned never stands in the way of work:
        // said once, then left for the next opening.
        if (m_thinFailureShown)
            return;
        m_thinFailureShown = true;
        platform::messageDlg(
            QStringLiteral("Sayfa geçmişi küçültülemedi; sayfalarınız kaydedildi.\n\n%1")
                .arg(error.text()),
            platform::MsgDlgType::Warning, platform::mbOK);
    }
}

void HistoryController::startBackup() {
    const QDate today = QDateTime::fromMSecsSinceEpoch(data::history::nowMs()).date();
    const QString book = m_table->fileName();
    // Once a day for each book opened.
    const QString tried = book + QLatin1Char('|') + today.toString(Qt::ISODate);
    // While a backup runs, a post in another book returns here without being noted as tried, so a
    // later post can still start that book's backup.
    if (m_backupTried == tried || m_backupRunning)
        return;
    // Noted before the attempt, so a failed backup is not repeated at every post that day. Only
    // the last book and day are remembered: after switching to another book and back, the check
    // for an existing backup decides.
    m_backupTried = tried;
    const QString folder = backupFolder();
    if (data::backup::exists(book, folder, today))
        return;
    // The previous worker has delivered its result by now but is still joinable, and has to be
    // joined before m_backup is given a new thread.
    waitForBackup();
    const int keep = std::max(1, platform::getPrivateProfileInt(
                                     Section, QStringLiteral("YedekSayisi"), 7, IniFileName()));
    // Everything the worker needs is read from the table here and captured by value, so the thread
    // does not touch the table.
    const data::BookKey key = m_table->derivedKey();
    QByteArray password = m_table->password().toUtf8();
    QPointer<HistoryController> self(this);
    m_backupRunning = true;
    m_backup = std::make_unique<std::thread>([=]() mutable {
        QString error;
        // An exception escaping a thread's function ends the program, so both kinds are turned
        // into text. An empty text means success from here on.
        try {
            data::backup::make(book, key, password, folder, today, keep);
        } catch (const platform::Error& e) {
            error = e.text();
        } catch (const std::exception& e) {
            error = QString::fromLocal8Bit(e.what());
        }
        platform::wipe(password);
        // Queued, so that the flags and the message box are handled on the controller's own
        // thread.
        QMetaObject::invokeMethod(
            self.data(),
            [self, error] {
                if (!self)
                    return;
                // Lowered before the message box, so an unanswered message does not hold back the
                // next backup.
                self->m_backupRunning = false;
                if (!error.isEmpty() && !self->m_backupFailureShown) {
                    self->m_backupFailureShown = true;
                    platform::runGuarded([&] {
                        platform::messageDlg(error, platform::MsgDlgType::Warning, platform::mbOK);
                    });
                }
                Q_EMIT self->backupDone(error);
            },
            Qt::QueuedConnection);
    });
}

// May be called again at no cost, since the pointer is null after the first call. It does not
// lower m_backupRunning: that happens, and backupDone is emitted, only when the event loop
// delivers the worker's queued call.
void HistoryController::waitForBackup() {
    if (m_backup && m_backup->joinable())
        m_backup->join();
    m_backup.reset();
}

// The text is captured by value because the caller's string may be gone when the timer fires. With
// the controller as context, the message is dropped if the controller is destroyed first.
void HistoryController::reportDamage(const QString& text) {
    // Called inside the post's transaction: the message waits until it is over.
    QTimer::singleShot(0, this, [this, text] {
        platform::runGuarded(
            [&] { platform::messageDlg(text, platform::MsgDlgType::Warning, platform::mbOK); });
    });
}
