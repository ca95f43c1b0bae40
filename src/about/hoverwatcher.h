#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Tells its owner when the mouse moves over a control and when it leaves it.
// The control gets mouse tracking, so that moves arrive without a button
// held; entering counts as a move.
class HoverWatcher : public QObject {
public:
    HoverWatcher(QWidget* control, std::function<void()> onMove, std::function<void()> onLeave);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_onMove;
    std::function<void()> m_onLeave;
};
