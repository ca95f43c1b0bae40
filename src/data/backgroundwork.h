#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QObject;

namespace data {

// Work on a thread of its own (a book's upgrade, the search index's build),
// watched from the thread that started it: a timer there asks for the
// progress now and then and, once the work is over, joins the thread and
// tells how it ended. An error the work throws becomes the error text.
class BackgroundWork {
public:
    // The work; `stop` is set when the owner wants it to end early.
    using Work = std::function<void(const std::atomic<bool>& stop)>;
    struct Watch {
        int intervalMs = 200;
        // Asked on the owner's thread: 0 to 99, or below 0 while not known.
        std::function<int()> percent;
        // A percent other than the last one told.
        std::function<void(int percent)> progress;
        // The work is over and its thread joined; error is empty when it
        // ended well. Not called after stop().
        std::function<void(const QString& error)> finished;
    };

    // The timer is a child of `owner`, whose thread watches.
    explicit BackgroundWork(QObject* owner);
    // Stops the work and waits for it.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Starts the work unless some is running.
    void start(Work work, Watch watch);
    // Asks the work to stop and waits for its thread; no finished follows.
    // True when work was running.
    bool stop();
    bool running() const;
    // Waits up to `ms` for the work to end; when it did, tells how it ended
    // now rather than at the next look. True when it ended.
    bool waitFor(int ms);

private:
    struct State;
    void poll();

    QObject* m_owner;
    std::unique_ptr<State> m_state;
};

} // namespace data
