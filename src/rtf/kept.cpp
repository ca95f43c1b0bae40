// How kept groups show on screen: a footnote mark as its number, a note or an
// annotation as a small grey marker, everything else as nothing.
#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextDocument>

namespace rtf {

namespace {

class KeptGroupHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit KeptGroupHandler(QObject* parent) : QObject(parent) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override {
        const QTextCharFormat f = format.toCharFormat();
        const QFontMetricsF metrics(f.font());
        const QString mark = f.stringProperty(KeptMark);
        if (!mark.isEmpty())
            return {metrics.horizontalAdvance(mark), metrics.height()};
        if (f.boolProperty(KeptShown))
            return {metrics.height() * 0.5, metrics.height()};
        return {0, 0};
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                    const QTextFormat& format) override {
        const QTextCharFormat f = format.toCharFormat();
        const QString mark = f.stringProperty(KeptMark);
        painter->save();
        if (!mark.isEmpty()) {
            painter->setFont(f.font());
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                painter->setPen(f.foreground().color());
            painter->drawText(rect, Qt::AlignLeft | Qt::AlignBottom, mark);
        } else if (f.boolProperty(KeptShown)) {
            // A small square high on the line, like a note's reference.
            const qreal side = rect.width() * 0.6;
            const QRectF box(rect.left() + (rect.width() - side) / 2, rect.top() + side * 0.3, side,
                             side);
            painter->setPen(QPen(Qt::gray, 0));
            painter->setBrush(QColor(Qt::lightGray));
            painter->drawRect(box);
        }
        painter->restore();
    }
};

} // namespace

namespace {

void registerHandler(QTextDocument* document) {
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    if (layout->handlerForObject(KeptGroupObject))
        return;
    auto* handler = document->findChild<KeptGroupHandler*>(QString(), Qt::FindDirectChildrenOnly);
    if (!handler)
        handler = new KeptGroupHandler(document);
    layout->registerHandler(KeptGroupObject, handler);
}

} // namespace

// The handler goes to the document's layout once there is one: making the
// layout here would lay out the whole page long before anyone shows it.
void showKeptGroups(QTextDocument* document) {
    if (!document)
        return;
    if (document->findChild<QAbstractTextDocumentLayout*>(QString(), Qt::FindDirectChildrenOnly)) {
        registerHandler(document);
        return;
    }
    static const char* const hooked = "_rtf_keptGroupsHooked";
    if (document->property(hooked).toBool())
        return;
    document->setProperty(hooked, true);
    QObject::connect(document, &QTextDocument::documentLayoutChanged, document,
                     [document] { registerHandler(document); });
}

} // namespace rtf

#include "kept.moc"
