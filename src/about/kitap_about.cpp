// The main window's About command and its forum link on the main tool bar.

#include "app/kitap.h"

#include "about/hakkinda.h"
#include "about/hoverwatcher.h"
#include "about/weblink.h"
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

void TForm1::createAboutCommands() {
    if (auto* item = findChild<QAction*>(QStringLiteral("Hakkinda1"))) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, &TForm1::Hakkinda1Click);
    }
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    Label34->setFont(font);
    showForumLabel(ToolBar1->orientation());
    connect(ToolBar1, &QToolBar::orientationChanged, Label34,
            [this](Qt::Orientation o) { showForumLabel(o); });
    // On a tool bar a label would take the bar's button roles; it paints
    // its own text and background colours.
    Label34->setForegroundRole(QPalette::WindowText);
    Label34->setBackgroundRole(QPalette::Window);
    Label34->setAutoFillBackground(true);
    Label34MouseLeave();
    connect(Label34, &LinkLabel::clicked, this, &TForm1::Label34Click);
    new HoverWatcher(
        Label34, [this] { Label34MouseMove(); }, [this] { Label34MouseLeave(); });
}

// Along the top the label shows the forum's address without its scheme on
// its second line, at least 155 pixels wide and as wide as the address
// needs. Along the left edge the bar is as narrow as its buttons, which an
// address cannot fit: the label says "Forum" there, and a click still opens
// the address.
void TForm1::showForumLabel(Qt::Orientation orientation) {
    const QString address = weblink::withoutScheme(weblink::forumSiteAddress());
    const QFontMetrics metrics(Label34->font());
    if (orientation == Qt::Vertical) {
        Label34->setText(QStringLiteral("\nForum"));
        Label34->setFixedSize(std::max(64, metrics.horizontalAdvance(QStringLiteral("Forum")) + 6),
                              36);
    } else {
        Label34->setText(QLatin1Char('\n') + address);
        Label34->setFixedSize(std::max(155, metrics.horizontalAdvance(address) + 6), 36);
    }
}

// A new box for every showing; it is gone when the user closes it.
void TForm1::Hakkinda1Click() {
    TAbout about;
    about.exec();
}

// The full address, whatever the label shows.
void TForm1::Label34Click() {
    weblink::openAddress(weblink::forumSiteAddress());
}

void TForm1::Label34MouseMove() {
    setLabelColours(Label34, Qt::yellow, Qt::blue);
}

void TForm1::Label34MouseLeave() {
    setLabelColours(Label34, QColor(0xC0, 0xC0, 0xC0), palette().color(QPalette::Button));
}
