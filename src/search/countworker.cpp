/*
 * Counts a query's results on a background thread and reports back through Qt signals. start()
 * stops the running count, fills a fresh Work and gives the thread a raw pointer to it; the thread
 * opens its own index and steps a Counting until it is done or told to stop. While it runs, the
 * owner reads just the atomic page count; the results are taken in the finished callback.
 */
#include "search/countworker.h"

#include "platform/error.h"

namespace search {

void CountWorker::setBetweenStepsForTests(BetweenSteps hook) {
    testHook<CountWorker>() = std::move(hook);
}

struct CountWorker::Work {
    HeldAccess access;
    Query query;
    size_t keep = 0;
    std::atomic<qint64> pages{0};
    Results results; // written by the thread before it ends

    void run(const std::atomic<bool>& stop) {
        std::unique_ptr<SearchIndex> index = access.openIndex();
        if (!index)
            throw platform::Error(QStringLiteral("Kitabın arama dizini yok."));
        Counting counting(*index, query, keep);
        // Short steps: a stop is seen within one.
        while (!stop.load() && !counting.step(10)) {
            pages = counting.pagesSoFar();
            if (const auto& hook = testHook<CountWorker>())
                hook(pages.load(), [&stop] { return stop.load(); });
        }
        if (stop.load())
            return;
        // The step that ends the count skips the loop body, so the final figure is stored here.
        pages = counting.pagesSoFar();
        results = counting.results();
    }
};

CountWorker::CountWorker(QObject* parent) : QObject(parent) {}

CountWorker::~CountWorker() {
    stop();
}

void CountWorker::stop() {
    // The thread goes first: it works on a raw pointer to the Work freed next.
    m_thread.stop();
    m_work.reset();
}

bool CountWorker::running() const {
    return m_thread.running();
}

qint64 CountWorker::pagesSoFar() const {
    return m_work ? m_work->pages.load() : 0;
}

bool CountWorker::finishWithin(int ms) {
    return m_thread.waitFor(ms);
}

void CountWorker::start(const BookAccess& book, const Query& query, size_t keep) {
    stop();
    m_work = std::make_unique<Work>();
    Work* work = m_work.get();
    work->access.book = book;
    work->query = query;
    work->keep = keep;
    data::BackgroundWork::Watch watch;
    watch.intervalMs = 100;
    // The pages so far stand in for a percent: each new figure is told.
    watch.percent = [work] { return int(std::min<qint64>(work->pages.load(), 1 << 30)); };
    watch.progress = [this](int pages) { Q_EMIT progress(pages); };
    watch.finished = [this](const QString& error) {
        // The results are moved out and the Work freed before the signal, so a slot that calls
        // start() does not lose its new Work here.
        const Results results = std::move(m_work->results);
        m_work.reset();
        Q_EMIT finished(results, error);
    };
    m_thread.start([work](const std::atomic<bool>& stop) { work->run(stop); }, std::move(watch));
}

} // namespace search
