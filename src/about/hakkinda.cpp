/*
 * Builds a small fixed dialog in the constructor: a raised panel with icon, title and two links, a
 * thin gap, and a sunken panel with the notice. addLink makes both links and gives each a
 * HoverWatcher that calls back into the colour handlers. The click handlers open whatever text
 * their link shows, so that text has to stay the complete address. The dialog's width is computed
 * last because it depends on the finished size of the links.
 */
#include "about/hakkinda.h"

#include "about/hoverwatcher.h"
#include "about/weblink.h"
#include "platform/linklabel.h"

#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor linkBlue(Qt::blue);
const QColor linkRed(Qt::red);

QFont titleFont() {
    QFont font(QStringLiteral("Tahoma"), 16);
    font.setBold(true);
    return font;
}

// Changes one role in a copy of the label's palette, so its other colours stay as they were.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

} // namespace

TAbout::TAbout(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("About"));
    setWindowTitle(QStringLiteral("Program Hakkında"));
    // A fixed dialog frame with only the close button in its title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    move(438, 208);
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    setFont(font);

    auto* layout = new QVBoxLayout(this);
    // Without margins or spacing the panels touch the dialog's edges and each other, so an x
    // position inside Panel1 is also an x position in the dialog. The width computed at the end
    // relies on this.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(89);
    panel1->setFrameShape(QFrame::Panel);
    panel1->setFrameShadow(QFrame::Raised);
    panel1->setLineWidth(2);
    layout->addWidget(panel1);

    // Panel1 has no layout: its children are placed by hand, and each text label has to size
    // itself with adjustSize.
    auto* image = new QLabel(panel1);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(7, 8, 41, 33);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setPixmap(QIcon(QStringLiteral(":/icons/app.svg")).pixmap(32, 32));

    // The title twice: a grey copy two pixels right and down under the
    // black one gives it a shadow.
    const QString title = QStringLiteral("Sarmalkent 2.3");
    auto* shadow = new QLabel(title, panel1);
    shadow->setObjectName(QStringLiteral("Label1"));
    shadow->setFont(titleFont());
    setTextColour(shadow, Qt::gray);
    shadow->move(91, 9);
    shadow->adjustSize();
    auto* label2 = new QLabel(title, panel1);
    label2->setObjectName(QStringLiteral("Label2"));
    label2->setFont(titleFont());
    label2->move(89, 7);
    label2->adjustSize();
    label2->raise();

    Label3 = addLink(panel1, "Label3", weblink::forumSiteAddress(), 41);
    connect(Label3, &LinkLabel::clicked, this, &TAbout::Label3Click);
    Label4 = addLink(panel1, "Label4", weblink::secondSiteAddress(), 57);
    connect(Label4, &LinkLabel::clicked, this, &TAbout::Label4Click);

    auto* panel3 = new QFrame(this);
    panel3->setObjectName(QStringLiteral("Panel3"));
    panel3->setFixedHeight(5);
    layout->addWidget(panel3);

    auto* panel2 = new QFrame(this);
    panel2->setObjectName(QStringLiteral("Panel2"));
    panel2->setFrameShape(QFrame::Panel);
    panel2->setFrameShadow(QFrame::Sunken);
    auto* panel2Layout = new QVBoxLayout(panel2);
    panel2Layout->setContentsMargins(1, 1, 1, 1);
    // The stretch gives this panel the height the others leave: 174 - 89 - 5 = 80 pixels.
    layout->addWidget(panel2, 1);

    auto* notice = new QLabel(
        QStringLiteral("Sarmalkent, konu ve alt konulardan oluşan bir kitabı okumak ve yazmak "
                       "için hazırlanmış bir programdır. Soru, görüş ve önerileriniz için "
                       "yukarıdaki sitelerimizi ziyaret edebilirsiniz."),
        panel2);
    notice->setObjectName(QStringLiteral("Label5"));
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignCenter);
    // A label does not paint its own background by default; without this the black set below would
    // not show.
    notice->setAutoFillBackground(true);
    QPalette pal = notice->palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::yellow);
    notice->setPalette(pal);
    panel2Layout->addWidget(notice);

    // 328 pixels wide, or wider when an address would not fit: a link is
    // never cut.
    const int linksRight = std::max(Label3->geometry().right(), Label4->geometry().right());
    // right() is the last pixel inside a link, so + 1 steps past it and + 8 leaves a margin. A
    // link 300 pixels wide at x = 89 has its right at 388 and makes the dialog 397 wide; one 200
    // wide needs only 297, so 328 stands.
    setFixedSize(std::max(328, linksRight + 1 + 8), 174);
}

// The font is set before adjustSize, which measures the text with the font the label has at that
// moment.
LinkLabel* TAbout::addLink(QWidget* parent, const char* name, const QString& address, int top) {
    auto* link = new LinkLabel(address, parent);
    link->setObjectName(QLatin1String(name));
    QFont font(QStringLiteral("MS Sans Serif"), 8);
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    link->setFont(font);
    setTextColour(link, linkBlue);
    link->move(89, top);
    link->adjustSize();
    // The watcher is a child of the link and is deleted with it, so nothing here keeps the
    // pointer.
    new HoverWatcher(
        link, [this, link] { Label3MouseMove(link); }, [this, link] { Label3MouseLeave(link); });
    return link;
}

void TAbout::Label3Click() {
    weblink::openAddress(Label3->text());
}

void TAbout::Label4Click() {
    weblink::openAddress(Label4->text());
}

// Both links share the two hover handlers; the label passed in tells which one to recolour.
void TAbout::Label3MouseMove(QLabel* label) {
    setTextColour(label, linkRed);
}

void TAbout::Label3MouseLeave(QLabel* label) {
    setTextColour(label, linkBlue);
}

void TAbout::keyPressEvent(QKeyEvent* event) {
    // The box has no buttons: Esc leaves it open.
    if (event->key() == Qt::Key_Escape) {
        // Returning here keeps Esc from QDialog, which would close the box, and accepting it stops
        // the key from going on to a parent widget.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
