#pragma once

#include "platform/error.h"

#include <QString>

#include <concepts>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// Qt does not let an exception unwind through its own frames (signal
// emission, event delivery, a view's mouse handling). Every slot and event
// handler that can fail therefore runs inside a guard: our error class and
// any standard exception are caught there and handed to the application's
// general error report, and the rest of the handler is abandoned.
namespace platform {

// Shows text through the application's error report (or as a warning when
// there is no program application object, as in unit tests).
void reportError(const QString& text);

// Runs work now; an error it raises is reported. Returns false when it failed,
// so that an event handler can, for instance, keep a window open.
template <typename Work> bool runGuarded(Work&& work) {
    try {
        std::invoke(std::forward<Work>(work));
        return true;
    } catch (const Error& error) {
        reportError(error.text());
    } catch (const std::exception& error) {
        reportError(QString::fromUtf8(error.what()));
    }
    return false;
}

// A callable that runs f with the arguments it is given, inside the guard.
// Connect it in place of f: connect(sender, &S::signal, this, guarded(...)).
template <typename F> class Guarded {
public:
    explicit Guarded(F f) : m_f(std::move(f)) {}

    template <typename... Args>
    requires std::invocable<const F&, Args&&...>
    void operator()(Args&&... args) const {
        runGuarded([&] { std::invoke(m_f, std::forward<Args>(args)...); });
    }

private:
    F m_f;
};

template <typename F> Guarded<std::decay_t<F>> guarded(F&& f) {
    return Guarded<std::decay_t<F>>(std::forward<F>(f));
}

// A member function of object, inside the guard.
template <typename Object, typename Result, typename... Params>
auto guarded(Object* object, Result (Object::*method)(Params...)) {
    return guarded([object, method](Params... params) { (object->*method)(params...); });
}

} // namespace platform
