/*
 * Builds a small fixed-size start-up window and paints its title by hand, while child widgets
 * supply the frames, the status line and the gauge. The constructor places the children, lets
 * FormCreate set the gauge's range and text, then centres the window. Callers advance the gauge
 * through setProgress. On each paint, titleFont picks a size that fits titleBox, and the title is
 * drawn twice for its shadow.
 */
#include "app/splash.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

namespace {

QFrame* bevel(QWidget* parent, const QRect& rect, QFrame::Shadow shadow) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(shadow);
    frame->setGeometry(rect);
    return frame;
}

} // namespace

TSplashFrm::TSplashFrm(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SplashFrm"));
    setFixedSize(295, 106);
    setAutoFillBackground(true);

    auto* outer = new QFrame(this);
    outer->setGeometry(rect());
    outer->setFrameShape(QFrame::Panel);
    outer->setFrameShadow(QFrame::Raised);
    auto* inner = new QFrame(this);
    inner->setGeometry(rect().adjusted(2, 2, -2, -2));
    inner->setFrameShape(QFrame::Panel);
    inner->setFrameShadow(QFrame::Sunken);

    bevel(this, QRect(16, 12, 265, 44), QFrame::Sunken);
    bevel(this, QRect(16, 75, 265, 19), QFrame::Sunken);

    Label4 = new QLabel(QStringLiteral("..."), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    QFont small = Label4->font();
    small.setPixelSize(11);
    small.setBold(true);
    Label4->setFont(small);
    Label4->setGeometry(16, 59, 265, 15);

    ProgressBar = new QProgressBar(this);
    // The bar sits one pixel inside the lower bevel on each side: 265 by 19 at (16, 75) leaves 263
    // by 17 at (17, 76).
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setGeometry(17, 76, 263, 17);
    ProgressBar->setMinimum(0);
    ProgressBar->setTextVisible(true);
    ProgressBar->setAlignment(Qt::AlignCenter);
    ProgressBar->setFormat(QStringLiteral("%p%"));
    QPalette pal = ProgressBar->palette();
    pal.setColor(QPalette::Highlight, QColor(0, 0, 192));
    ProgressBar->setPalette(pal);

    // Must follow the creation of both widgets, since it uses them without a check. With its
    // maximum of 5, the value 1 set next reads as 20%.
    FormCreate();
    ProgressBar->setValue(1);

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TSplashFrm::FormCreate() {
    ProgressBar->setMaximum(5);
    Label4->setText(QStringLiteral("Sarmalkent 2.3 hazırlanıyor..."));
}

// Runs on the GUI thread between long steps. User input is left in the queue, so a click cannot
// start anything halfway through start-up.
void TSplashFrm::setProgress(int value) {
    ProgressBar->setValue(value);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString TSplashFrm::titleText() {
    return QStringLiteral("Sarmalkent 2.3");
}

// From the title's left edge to the bevel's inner right edge, less the
// shadow's two pixels.
QRect TSplashFrm::titleBox() {
    // The width is 221: the bevel ends at 16 + 265 = 281, less its line, the left offset 57 and
    // the shadow.
    return QRect(57, 14, 281 - 1 - 57 - 2, 38);
}

// Tries 32 pixels downwards and stops at the first size that fits. If none does, the loop ends
// with 13, the last size set.
QFont TSplashFrm::titleFont() const {
    QFont title(QStringLiteral("MS Sans Serif"));
    title.setBold(true);
    for (int size = 32; size > 12; --size) {
        title.setPixelSize(size);
        if (QFontMetrics(title, this).horizontalAdvance(titleText()) <= titleBox().width())
            break;
    }
    return title;
}

void TSplashFrm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setFont(titleFont());
    const QRect box = titleBox();
    // A grey copy offset by two pixels gives the title its shadow.
    painter.setPen(Qt::gray);
    // The shadow goes first so that the title covers it where they overlap.
    painter.drawText(box.translated(2, 2), Qt::AlignLeft | Qt::AlignTop, titleText());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, titleText());
}
