#pragma once

#include "data/bookkey.h"
#include "data/booktable.h"
#include "data/sqlite.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace data {

// The unsaved content of one page being edited, as last written.
struct Draft {
    Bookmark page = 0;
    QString konu;
    QString altkonu;
    QByteArray body; // the page's RTF as the editor held it
    // The digest of the page as stored when the edit began (see pageDigest):
    // the version of the page the draft was made from.
    QByteArray base;
    QDateTime saved;
};

// The digest of a page's stored names and text, to tell whether the page
// changed since a draft was made from it.
QByteArray pageDigest(const QString& konu, const QString& altkonu, const QByteArray& page);

// A page as the book file holds it now, read with a connection of its own,
// whatever the table holds for it.
struct StoredPage {
    bool found = false;
    QString konu;
    QString altkonu;
    QByteArray page;
};
StoredPage readStoredPage(const BookTable& table, Bookmark page);

// The key of the book's draft store, made from the book's key; empty when
// the book's key cannot be had (no book open).
BookKey draftKey(const BookTable& table);

// The drafts of one book, in an SQLCipher file of their own under the user's
// data folder, encrypted with a key derived from the book's: writing a draft
// never locks or grows the book. A connection is used by one thread only.
class DraftStore {
public:
    DraftStore();
    ~DraftStore();
    DraftStore(const DraftStore&) = delete;
    DraftStore& operator=(const DraftStore&) = delete;

    // Where the drafts of the book file are kept.
    static QString pathFor(const QString& bookFile);

    // Opens the store, making it when there is none. A store that cannot be
    // read with the key (damaged, or made for another key) is set aside
    // under another name and a new one is made; setAside() then names the
    // file it was moved to. Raises platform::Error when no store can be had.
    void open(const QString& path, const BookKey& key);
    void close();
    bool isOpen() const;
    QString setAside() const { return m_setAside; }

    void write(const Draft& draft);
    void remove(Bookmark page);
    QList<Draft> all();

private:
    void openAndCheck(const QString& path, const BookKey& key);
    std::unique_ptr<SqliteDb> m_db;
    QString m_setAside;
};

// Writes drafts on a thread of its own, so that no keystroke waits for the
// disk. Jobs run in the order given; a draft waiting to be written is
// replaced by a newer one of the same page.
class DraftWriter {
public:
    DraftWriter();
    ~DraftWriter(); // writes what is waiting, then ends the thread

    // Opens the store on the writer's thread and returns its drafts; the
    // store's setAside() note comes back in setAside. Raises what the
    // store raises.
    QList<Draft> open(const QString& path, const BookKey& key, QString* setAside = nullptr);
    void close();
    void write(Draft draft);
    void remove(Bookmark page);
    // Waits until every job given so far is done.
    void flush();
    // The first error a job met since the last call, and clears it.
    QString takeError();

private:
    struct Job {
        Bookmark writes = 0; // the page a waiting write is for, 0 for other jobs
        std::function<void()> run;
    };
    void post(Job job);
    void runSync(const std::function<void()>& work);
    void loop();

    DraftStore m_store;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    bool m_busy = false;
    bool m_stop = false;
    QString m_error;
    std::thread m_thread;
};

} // namespace data
