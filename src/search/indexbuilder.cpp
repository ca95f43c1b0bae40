/*
 * Builds the search index batch by batch on a background thread and turns the page counts into a
 * percentage. start() fills a Work that the thread uses through a raw pointer; the two atomic
 * counters are read during the run, while noIndex is read after it, in the finished callback.
 */
#include "search/indexbuilder.h"

#include "platform/error.h"

#include <algorithm>
#include <atomic>

namespace search {

void IndexBuilder::setBetweenBatchesForTests(BetweenSteps hook) {
    testHook<IndexBuilder>() = std::move(hook);
}

struct IndexBuilder::Work {
    HeldAccess access;
    std::atomic<qint64> built{0};
    std::atomic<qint64> total{0};
    bool noIndex = false; // written by the thread before it ends

    void run(const std::atomic<bool>& stop) {
        std::unique_ptr<SearchIndex> index = access.openIndex();
        if (!index) {
            noIndex = true;
            return;
        }
        total = index->bookPages();
        // Pages already in the index count too, so a resumed build does not report from zero.
        built = index->builtPages();
        while (!stop) {
            const int done = index->buildSome(batchPages, &stop);
            if (done == 0)
                break;
            built += done;
            if (const auto& hook = testHook<IndexBuilder>())
                hook(built.load(), [&stop] { return stop.load(); });
        }
        if (!stop)
            index->catchUp();
    }
};

IndexBuilder::IndexBuilder(QObject* parent) : QObject(parent) {}

IndexBuilder::~IndexBuilder() {
    stop();
}

void IndexBuilder::stop() {
    // The Work may go only once the thread using it has ended.
    m_thread.stop();
    m_work.reset();
}

bool IndexBuilder::running() const {
    return m_thread.running();
}

void IndexBuilder::start(const BookAccess& book) {
    // A build under way is left alone, not restarted.
    if (running())
        return;
    m_work = std::make_unique<Work>();
    Work* work = m_work.get();
    work->access.book = book;
    data::BackgroundWork::Watch watch;
    watch.percent = [work] {
        const qint64 total = work->total.load();
        // Gives -1 while the total is 0, which also avoids dividing by zero. 250 of 1000 pages
        // give 25; 1000 of 1000 give 99, as the end is told by finished().
        return total <= 0 ? -1 : int(std::min<qint64>(99, 100 * work->built.load() / total));
    };
    watch.progress = [this](int percent) { Q_EMIT progress(percent); };
    watch.finished = [this](const QString& error) {
        const bool noIndex = m_work->noIndex;
        m_work.reset();
        Q_EMIT finished(error, noIndex);
    };
    m_thread.start([work](const std::atomic<bool>& stop) { work->run(stop); }, std::move(watch));
}

} // namespace search
