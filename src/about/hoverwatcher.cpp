/*
 * Filters one control's events, turning Enter and MouseMove into one callback and Leave into the
 * other.
 */
#include "about/hoverwatcher.h"

#include <QEvent>
#include <QWidget>

HoverWatcher::HoverWatcher(QWidget* control, std::function<void()> onMove,
                           std::function<void()> onLeave)
    : QObject(control), m_onMove(std::move(onMove)), m_onLeave(std::move(onLeave)) {
    control->setMouseTracking(true);
    control->installEventFilter(this);
}

bool HoverWatcher::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
        m_onMove();
        break;
    case QEvent::Leave:
        m_onLeave();
        break;
    default:
        break;
    }
    // The base filter returns false, so the control still receives the event itself.
    return QObject::eventFilter(watched, event);
}
