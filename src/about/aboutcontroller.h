#pragma once

#include <QObject>

class LinkLabel;
class QToolBar;
class QWidget;

// The About subsystem: the command "Hakkında ..." (Hakkinda1) shows the
// About box, and the forum link on the main tool bar opens the forum's
// address, showing as much of it as the bar's docking leaves room for.
class AboutController : public QObject {
    Q_OBJECT
public:
    // `label` is the forum link the frame placed on `bar`; `window` gives
    // the link its resting background.
    AboutController(LinkLabel* label, QToolBar* bar, QWidget* window);

    void Hakkinda1Click();
    void Label34Click();
    void Label34MouseMove();
    void Label34MouseLeave();
    void showForumLabel(Qt::Orientation orientation);

private:
    LinkLabel* m_label;
    QWidget* m_window;
};
