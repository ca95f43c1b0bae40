#include "about/aboutcontroller.h"

#include "about/hakkinda.h"
#include "about/hoverwatcher.h"
#include "about/weblink.h"
#include "platform/commands.h"
#include "platform/guard.h"
#include "platform/linklabel.h"

#include <QAction>
#include <QToolBar>

#include <algorithm>

namespace {

void setLabelColours(QLabel* label, const QColor& text, const QColor& background) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Window, background);
    label->setPalette(pal);
}

} // namespace

AboutController::AboutController(LinkLabel* label, QToolBar* bar, QWidget* window)
    : QObject(window), m_label(label), m_window(window) {
    setObjectName(QStringLiteral("AboutController"));
    QAction* about =
        platform::makeCommand(this, {"Hakkinda1", "Hakkında ...", {}, -1, "Program hakkında"});
    connect(about, &QAction::triggered, this,
            platform::guarded(this, &AboutController::Hakkinda1Click));
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    m_label->setFont(font);
    showForumLabel(bar->orientation());
    connect(bar, &QToolBar::orientationChanged, m_label,
            [this](Qt::Orientation o) { showForumLabel(o); });
    // On a tool bar a label would take the bar's button roles; it paints
    // its own text and background colours.
    m_label->setForegroundRole(QPalette::WindowText);
    m_label->setBackgroundRole(QPalette::Window);
    m_label->setAutoFillBackground(true);
    Label34MouseLeave();
    connect(m_label, &LinkLabel::clicked, this, &AboutController::Label34Click);
    new HoverWatcher(
        m_label, [this] { Label34MouseMove(); }, [this] { Label34MouseLeave(); });
}

// Along the top the label shows the forum's address without its scheme on
// its second line, at least 155 pixels wide and as wide as the address
// needs. Along the left edge the bar is as narrow as its buttons, which an
// address cannot fit: the label says "Forum" there, and a click still opens
// the address.
void AboutController::showForumLabel(Qt::Orientation orientation) {
    const QString address = weblink::withoutScheme(weblink::forumSiteAddress());
    const QFontMetrics metrics(m_label->font());
    if (orientation == Qt::Vertical) {
        m_label->setText(QStringLiteral("\nForum"));
        m_label->setFixedSize(std::max(64, metrics.horizontalAdvance(QStringLiteral("Forum")) + 6),
                              36);
    } else {
        m_label->setText(QLatin1Char('\n') + address);
        m_label->setFixedSize(std::max(155, metrics.horizontalAdvance(address) + 6), 36);
    }
}

// A new box for every showing; it is gone when the user closes it.
void AboutController::Hakkinda1Click() {
    TAbout about;
    about.exec();
}

// The full address, whatever the label shows.
void AboutController::Label34Click() {
    weblink::openAddress(weblink::forumSiteAddress());
}

void AboutController::Label34MouseMove() {
    setLabelColours(m_label, Qt::yellow, Qt::blue);
}

void AboutController::Label34MouseLeave() {
    setLabelColours(m_label, QColor(0xC0, 0xC0, 0xC0), m_window->palette().color(QPalette::Button));
}
