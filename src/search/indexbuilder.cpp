#include "search/indexbuilder.h"

#include "platform/error.h"
#include "platform/wipe.h"

#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

namespace search {

namespace {

IndexBuilder::BetweenBatches& betweenBatches() {
    static IndexBuilder::BetweenBatches hook;
    return hook;
}

} // namespace

void IndexBuilder::setBetweenBatchesForTests(BetweenBatches hook) {
    betweenBatches() = std::move(hook);
}

struct IndexBuilder::Work {
    BookAccess book;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::atomic<qint64> built{0};
    std::atomic<qint64> total{0};
    bool noIndex = false;
    QString error; // written by the thread before done is set
    std::thread thread;
    QTimer* timer = nullptr;

    ~Work() {
        platform::wipe(book.password);
        book.key.clear();
    }

    void run() {
        std::unique_ptr<SearchIndex> index = SearchIndex::open(book);
        platform::wipe(book.password);
        book.key.clear();
        if (!index) {
            noIndex = true;
            return;
        }
        total = index->bookPages();
        built = index->builtPages();
        while (!stop) {
            const int done = index->buildSome(batchPages, &stop);
            if (done == 0)
                break;
            built += done;
            if (const auto& hook = betweenBatches())
                hook(built.load(), [this] { return stop.load(); });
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
    if (!m_work)
        return;
    m_work->stop = true;
    if (m_work->thread.joinable())
        m_work->thread.join();
    if (m_work->timer)
        m_work->timer->deleteLater();
    m_work.reset();
}

bool IndexBuilder::running() const {
    return m_work && m_work->thread.joinable();
}

void IndexBuilder::start(const BookAccess& book) {
    if (running())
        return;
    m_work = std::make_unique<Work>();
    Work* work = m_work.get();
    work->book = book;
    m_lastPercent = -1;
    work->thread = std::thread([work] {
        try {
            work->run();
        } catch (const platform::Error& error) {
            work->error = error.text();
        } catch (const std::exception& error) {
            work->error = QString::fromLocal8Bit(error.what());
        }
        work->done = true;
    });
    work->timer = new QTimer(this);
    work->timer->setInterval(200);
    connect(work->timer, &QTimer::timeout, this, &IndexBuilder::poll);
    work->timer->start();
}

void IndexBuilder::poll() {
    if (!m_work)
        return;
    Work& work = *m_work;
    if (work.done) {
        work.thread.join();
        work.timer->deleteLater();
        const QString error = work.error;
        const bool noIndex = work.noIndex;
        m_work.reset();
        Q_EMIT finished(error, noIndex);
        return;
    }
    const qint64 total = work.total.load();
    if (total <= 0)
        return;
    const int percent = int(std::min<qint64>(99, 100 * work.built.load() / total));
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    Q_EMIT progress(percent);
}

} // namespace search
