#pragma once

#include "data/booktable.h"
#include "data/pagehistory.h"

#include <QDate>
#include <QObject>

#include <atomic>
#include <memory>
#include <thread>

class QAction;
class QWidget;

// The page history, the deleted pages and the daily backups of the book
// open in the window. Commands: "Sayfa Geçmişi ..." (SayfaGecmisi1, also
// in the editor's popup menu), "Silinenler ..." (Silinenler1) and
// "Geçmişi Temizle" (GecmisiTemizle1).
//
// Every post keeps the version it replaces and every delete keeps the page
// (see data::history::Recorder). After a post, once the window is idle,
// the history is thinned to the budget, and the first post of a day makes
// that day's backup on a thread of its own.
//
// The budget and the backup folder are read from the settings file's
// section "Gecmis": TamGun (days every version is kept, 30), EnCokMB (MB of
// history per book, 50), YedekKlasoru (empty: beside the book) and
// YedekSayisi (7).
class HistoryController : public QObject {
    Q_OBJECT
public:
    HistoryController(data::BookTable* table, QWidget* window);
    ~HistoryController() override;

    static constexpr const char* Section = "Gecmis";
    data::history::Budget budget() const;
    QString backupFolder() const;

    void showHistory();
    void showDeleted();
    void clearHistory();
    // Brings the deleted page back to its topic, as "Geri Yükle" in
    // "Silinenler" does, and returns its new bookmark.
    data::Bookmark restoreDeleted(qint64 id);

    // Waits for a backup under way (tests, closing).
    void waitForBackup();

Q_SIGNALS:
    // A backup was made (error empty) or failed.
    void backupDone(const QString& error);

private:
    void afterPost();
    void thinNow();
    void startBackup();
    void reportDamage(const QString& text);

    data::BookTable* m_table;
    QWidget* m_window;
    data::history::Recorder m_recorder;
    QAction* m_history = nullptr;
    QAction* m_deleted = nullptr;
    QAction* m_clear = nullptr;
    bool m_thinPending = false;
    bool m_thinFailureShown = false;
    // The book and day whose backup was tried last, and whether a failure
    // was reported in this session.
    QString m_backupTried;
    bool m_backupFailureShown = false;
    std::unique_ptr<std::thread> m_backup;
    std::atomic<bool> m_backupRunning{false};
};
