/*
 * Runs one piece of work at a time on its own thread and reports on it from the owner's thread
 * through a timer. The two threads share a State: the worker sets done last, and poll() reads it
 * at each tick. Both endings, poll() after done and stop() on request, join the thread before
 * State is freed, because the worker holds a bare pointer to it.
 */
#include "data/backgroundwork.h"

#include "platform/error.h"

#include <QTimer>

#include <chrono>
#include <exception>
#include <thread>

namespace data {

struct BackgroundWork::State {
    Watch watch;
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    QString error; // written by the thread before done is set
    std::thread thread;
    QTimer* timer = nullptr;
    int lastPercent = -1;

    // Joins the thread; the timer fires no more.
    void end() {
        if (thread.joinable())
            thread.join();
        timer->stop();
        // Deleted later rather than at once, as poll() gets here from inside this timer's own
        // timeout signal.
        timer->deleteLater();
    }
};

BackgroundWork::BackgroundWork(QObject* owner) : m_owner(owner) {}

BackgroundWork::~BackgroundWork() {
    stop();
}

bool BackgroundWork::running() const {
    return m_state && m_state->thread.joinable();
}

bool BackgroundWork::stop() {
    if (!m_state)
        return false;
    m_state->stop = true;
    m_state->end();
    m_state.reset();
    return true;
}

bool BackgroundWork::waitFor(int ms) {
    if (!m_state)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_state->done && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (!m_state->done)
        return false;
    // Delivers finished from within this call, so m_state may be gone, or hold new work, on
    // return.
    poll();
    return true;
}

void BackgroundWork::start(Work work, Watch watch) {
    if (running())
        return;
    m_state = std::make_unique<State>();
    State* state = m_state.get();
    state->watch = std::move(watch);
    state->thread = std::thread([state, work = std::move(work)] {
        try {
            work(state->stop);
        } catch (const platform::Error& error) {
            state->error = error.text();
        } catch (const std::exception& error) {
            state->error = QString::fromLocal8Bit(error.what());
        }
        // Set after the error text is written: whoever sees done as true can read error without a
        // lock.
        state->done = true;
    });
    // The owner must outlive running work, since end() still uses this timer, which the owner
    // would delete as its child.
    state->timer = new QTimer(m_owner);
    state->timer->setInterval(state->watch.intervalMs);
    QObject::connect(state->timer, &QTimer::timeout, state->timer, [this] { poll(); });
    state->timer->start();
}

void BackgroundWork::poll() {
    if (!m_state)
        return;
    State& state = *m_state;
    if (state.done) {
        state.end();
        // Copied out because the reset below frees State, and state with it.
        const QString error = state.error;
        // The owner may start new work from here: this work is gone first.
        const auto finished = std::move(state.watch.finished);
        m_state.reset();
        if (finished)
            finished(error);
        return;
    }
    if (!state.watch.percent)
        return;
    const int percent = state.watch.percent();
    // Readings of -1, 5, 5, 6 are told as 5 and 6 only.
    if (percent < 0 || percent == state.lastPercent)
        return;
    state.lastPercent = percent;
    if (state.watch.progress)
        state.watch.progress(percent);
}

} // namespace data
