#include "application.h"

#include "error.h"
#include "guard.h"
#include "messagedlg.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QWidget>

#include <exception>

namespace platform {
namespace {

// Events after which the program's state may have changed, so that the idle
// work is due again. Events that the idle work itself causes (paints, layout,
// queued calls) are left out so that idle never feeds itself.
bool wakesIdle(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::Timer:
        return true;
    default:
        return false;
    }
}

bool isMenu(const QObject* object) {
    return qobject_cast<const QMenu*>(object) || qobject_cast<const QMenuBar*>(object);
}

// The hint of the control or, when it has none, of the nearest enclosing
// control in the same window that has one.
QString hintOfWidget(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QString hint = w->property("hint").toString();
        if (!hint.isEmpty())
            return hint;
    }
    return QString();
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(0);
    connect(m_idleTimer, &QTimer::timeout, this, &Application::doIdle);
    scheduleIdle();
}

Application::~Application() = default;

Application* Application::instance() {
    return qobject_cast<Application*>(QCoreApplication::instance());
}

void Application::setTitle(const QString& title) {
    m_title = title;
}

void Application::showException(const QString& text) {
    QString shown = text;
    if (!shown.isEmpty() && shown.back() > QChar(u'.'))
        shown += u'.';
    errorReportBox(shown, m_title);
}

void Application::setIdleHandler(std::function<void()> handler) {
    m_idleHandler = std::move(handler);
}

void Application::doIdle() {
    if (m_inIdle)
        return;
    m_inIdle = true;
    // Reset even when the handler throws, so that idle keeps running.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_inIdle};
    // The idle work runs from a timer's signal: its errors are reported here.
    if (m_idleHandler)
        runGuarded(m_idleHandler);
    Q_EMIT idle();

    // While a menu is open its highlighted item gives the hint. Once the
    // control under the mouse is gone or hidden, ask what lies under it now.
    QWidget* source = m_hintSource;
    if (source && source->isVisible() && isMenu(source))
        return;
    if (!source || !source->isVisible())
        source = QApplication::widgetAt(QCursor::pos());
    updateHintFrom(source);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        noteEvent(receiver, event);
        return QApplication::notify(receiver, event);
    } catch (const Error& e) {
        showException(e.text());
    } catch (const std::exception& e) {
        showException(QString::fromUtf8(e.what()));
    }
    return false;
}

void Application::scheduleIdle() {
    if (m_inIdle || m_idleTimer->isActive())
        return;
    m_idleTimer->start();
}

void Application::noteEvent(QObject* receiver, QEvent* event) {
    const QEvent::Type type = event->type();
    if (wakesIdle(type) && receiver != m_idleTimer)
        scheduleIdle();
    if (!receiver->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(receiver);
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::Enter:
        m_hintSource = widget;
        break;
    case QEvent::Leave:
        // The mouse left one of the program's windows altogether.
        if (widget->isWindow() && m_hintSource && m_hintSource->window() == widget)
            m_hintSource = nullptr;
        break;
    case QEvent::Show:
        if (isMenu(widget))
            watchMenu(widget);
        break;
    default:
        break;
    }
}

void Application::watchMenu(QWidget* menu) {
    if (auto* popup = qobject_cast<QMenu*>(menu))
        connect(popup, &QMenu::hovered, this, &Application::menuHovered, Qt::UniqueConnection);
    if (auto* bar = qobject_cast<QMenuBar*>(menu))
        connect(bar, &QMenuBar::hovered, this, &Application::menuHovered, Qt::UniqueConnection);
}

void Application::menuHovered(QAction* action) {
    updateHintFrom(action);
}

void Application::updateHintFrom(QObject* object) {
    QString hint;
    if (auto* action = qobject_cast<QAction*>(object))
        hint = action->property("hint").toString();
    else if (object && object->isWidgetType())
        hint = hintOfWidget(static_cast<QWidget*>(object));
    setHint(statusTextOf(hint));
}

void Application::setHint(const QString& statusText) {
    if (statusText == m_hint)
        return;
    m_hint = statusText;
    Q_EMIT hintChanged(m_hint);
}

QString statusTextOf(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

QString tooltipTextOf(const QString& hint) {
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

void setHint(QObject* control, const QString& hint, bool showTooltip) {
    control->setProperty("hint", hint);
    if (auto* widget = qobject_cast<QWidget*>(control)) {
        if (showTooltip)
            widget->setToolTip(tooltipTextOf(hint));
        widget->setStatusTip(statusTextOf(hint));
        return;
    }
    if (auto* action = qobject_cast<QAction*>(control)) {
        if (showTooltip)
            action->setToolTip(tooltipTextOf(hint));
        action->setStatusTip(statusTextOf(hint));
    }
}

} // namespace platform
