#pragma once

#include "data/backgroundwork.h"
#include "search/searchindex.h"

#include <QObject>

#include <atomic>
#include <memory>

namespace search {

// Counts every result of a query on a thread of its own, with connections
// of its own to the book and the index: a query that tells Turkish letters
// apart reads each candidate page, which on a big book takes many seconds.
// A new start, stop() or the end of the object stops the work under way at
// once; no result of a stopped count is ever told.
class CountWorker : public QObject {
    Q_OBJECT
public:
    explicit CountWorker(QObject* parent = nullptr);
    ~CountWorker() override;

    // Starts counting (stopping the count under way); keeps at most `keep`
    // pages, the first ones in list order.
    void start(const BookAccess& book, const Query& query, size_t keep);
    void stop();
    bool running() const;
    // Waits up to `ms` for the count to end; true when it did (finished has
    // then been told).
    bool finishWithin(int ms);
    // The pages counted so far.
    qint64 pagesSoFar() const;

    // Test hook: runs on the worker after each step of the count, with the
    // pages counted so far. An empty function removes it.
    static void setBetweenStepsForTests(BetweenSteps hook);

Q_SIGNALS:
    // The counts (and the pages kept, in list order); error is empty when
    // the count came to its end.
    void finished(const search::Results& results, const QString& error);
    // Now and then while counting.
    void progress(qint64 pages);

private:
    struct Work;

    std::unique_ptr<Work> m_work;
    data::BackgroundWork m_thread{this};
};

} // namespace search
