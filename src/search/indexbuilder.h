#pragma once

#include "data/backgroundwork.h"
#include "search/searchindex.h"

#include <QObject>

#include <memory>

namespace search {

// Builds a book's search index on a worker thread with connections of its
// own, a batch of pages in each transaction, so that the window goes on
// reading and searching meanwhile and a build cut short (the program closed)
// goes on from where it was at the next start.
class IndexBuilder : public QObject {
    Q_OBJECT
public:
    explicit IndexBuilder(QObject* parent = nullptr);
    // Stops the work (the batch under way is not kept) and waits for it.
    ~IndexBuilder() override;

    void start(const BookAccess& book);
    void stop();
    bool running() const;

    // Pages in one transaction: small enough that a post of the window's
    // own waits little for the index's write lock.
    static constexpr int batchPages = 100;

    // Test hook: runs on the worker thread after each batch is committed,
    // with the pages built so far. An empty function removes it.
    static void setBetweenBatchesForTests(BetweenSteps hook);

Q_SIGNALS:
    // 0 to 99 while the work goes on.
    void progress(int percent);
    // error is empty when the index is complete; noIndex when the book has
    // no identity for an index yet.
    void finished(const QString& error, bool noIndex);

private:
    struct Work;

    std::unique_ptr<Work> m_work;
    data::BackgroundWork m_thread{this};
};

} // namespace search
