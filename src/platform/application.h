#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QTimer;

namespace platform {

// The application object: the title, the general error report for errors that
// leave an event handler, the idle event and the hint event.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    static Application* instance();

    QString title() const { return m_title; }
    void setTitle(const QString& title);

    // The general error report: error icon, application title, the text with a
    // full stop added when its last character sorts after ".".
    void showException(const QString& text);

    // The status text worked out from the hints (after "|", or the whole hint).
    QString hint() const { return m_hint; }

    // Installed once; runs each time the application goes idle, before the
    // idle signal.
    void setIdleHandler(std::function<void()> handler);
    // Runs the idle work now (tests call it instead of waiting).
    void doIdle();

    bool notify(QObject* receiver, QEvent* event) override;

Q_SIGNALS:
    // After the idle handler, each time the application goes idle.
    void idle();
    // The status text changed; the main window's HintAc listens.
    void hintChanged(const QString& statusText);

private:
    void scheduleIdle();
    void noteEvent(QObject* receiver, QEvent* event);
    void watchMenu(QWidget* menu);
    void menuHovered(QAction* action);
    void updateHintFrom(QObject* object);
    void setHint(const QString& statusText);

    QString m_title;
    QString m_hint;
    std::function<void()> m_idleHandler;
    QTimer* m_idleTimer = nullptr;
    bool m_inIdle = false;
    // The control the mouse was last seen over (a menu while one is open).
    QPointer<QWidget> m_hintSource;
};

// The status text of a hint: after the first "|", or the whole hint.
QString statusTextOf(const QString& hint);
// The tooltip text of a hint: before the first "|", or the whole hint.
QString tooltipTextOf(const QString& hint);

// Sets a control's hint: tooltip (when showTooltip) and status tip, and keeps
// the whole hint in the "hint" property. Menu actions show no tooltip.
void setHint(QObject* control, const QString& hint, bool showTooltip = true);

} // namespace platform
