#pragma once

#include "data/backgroundwork.h"
#include "data/sqlite.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace data {

// The layout of a book file beyond its table, and bringing a book up to the
// current one.
//
// Versions (PRAGMA user_version of the file):
//   0  the table "Sarmalkent" alone, as older copies of the program and other
//      tools write books;
//   1  plus an index on (Konu, Altkonu), from which all names are read at
//      opening without reading the pages;
//   2  plus the search index's identity and change log (data/changelog.h);
//   3  plus the page history and the deleted pages (data/pagehistory.h).
// The table itself is never changed, so older copies of the program (which
// ignore the version) read and write an upgraded book as before; the engine
// keeps the index up to date on every write, whoever makes it.
namespace layout {

constexpr int currentVersion = 3;

// Whether the table has an index (not a partial one) that starts with
// Konu, Altkonu.
bool hasNamesIndex(SqliteDb& db);

// Whether a book found with this version and index is to be brought up to the
// current layout. A book of a newer layout is left alone.
bool needsUpgrade(int version, bool namesIndex);

} // namespace layout

// Brings one book file up to the current layout on a worker thread, with a
// connection of its own, in one transaction: either all of it is written or
// nothing. The window's own connection keeps reading meanwhile.
class BookUpgrade : public QObject {
    Q_OBJECT
public:
    explicit BookUpgrade(QObject* parent = nullptr);
    // Stops the work (nothing is written then) and waits for the thread.
    ~BookUpgrade() override;

    // rows: the book's record count, from which the progress is estimated.
    // `key`, when not empty, is the key the window's connection derived for
    // the same file: the worker's connection takes it instead of deriving
    // it again from the password.
    void start(const QString& fileName, const QString& password, int rows, const BookKey& key = {});
    bool running() const;
    // Makes way for a write of the window's own: the work is stopped
    // (nothing of it is kept, the book's write lock is let go) and no
    // finished() follows. True when it was running, so that the caller
    // starts it again once its write is done.
    bool stepAside();

    // Test hook: runs on the worker thread inside the upgrade's write
    // transaction, just before it is committed (the book is locked for
    // writing meanwhile). `stopping` tells it that the work is being
    // stopped. An empty function removes it.
    using InTransaction = std::function<void(const std::function<bool()>& stopping)>;
    static void setInTransactionForTests(InTransaction work);

Q_SIGNALS:
    // Estimated, 0 to 99, as the work goes on.
    void progress(int percent);
    // error is empty when the book was brought up (or found up to date).
    void finished(const QString& error);

private:
    struct Work;

    std::unique_ptr<Work> m_work;
    BackgroundWork m_thread{this};
};

} // namespace data
