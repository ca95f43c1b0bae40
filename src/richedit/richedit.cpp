#include "richedit/richedit.h"

#include "richedit/picturefile.h"

#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <memory>

namespace richedit {

namespace {

// The side of a resize handle, in pixels.
constexpr int handleSide = 7;

} // namespace

RichEdit::RichEdit(QWidget* parent) : QTextEdit(parent) {
    setTabChangesFocus(false);
    setAcceptRichText(true);
    // A found word stays highlighted while a dialog has the focus.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichEdit::selectionChange);
    connect(this, &QTextEdit::selectionChanged, this, &RichEdit::selectionChange);
    connect(this, &QTextEdit::textChanged, this, &RichEdit::contentChange);
    connect(this, &QTextEdit::selectionChanged, this, &RichEdit::repaintHandles);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichEdit::repaintHandles);
    connect(this, &QTextEdit::textChanged, this, &RichEdit::repaintHandles);
    undoTypes();
}

// The helpers live with the document, which a new document replaces.
UndoTypes* RichEdit::undoTypes() const {
    if (!m_undoTypes || m_undoTypes->parent() != document())
        m_undoTypes = new UndoTypes(document());
    return m_undoTypes;
}

LineCounter* RichEdit::lineCounter() {
    if (!m_lines || m_lines->parent() != document())
        m_lines = new LineCounter(document());
    return m_lines;
}

int RichEdit::selLength() const {
    const QTextCursor cursor = textCursor();
    return cursor.selectionEnd() - cursor.selectionStart();
}

int RichEdit::selectionType() const {
    return richedit::selectionType(textCursor());
}

LineCounter::Position RichEdit::caretPos() {
    return lineCounter()->positionOf(textCursor().selectionStart());
}

QTextDocument* RichEdit::createDocument() {
    const QTextDocument* shown = document();
    auto* next = new QTextDocument(this);
    next->setDefaultFont(shown->defaultFont());
    next->setDefaultTextOption(shown->defaultTextOption());
    next->setDefaultStyleSheet(shown->defaultStyleSheet());
    next->setDefaultCursorMoveStyle(shown->defaultCursorMoveStyle());
    next->setDocumentMargin(shown->documentMargin());
    next->setIndentWidth(shown->indentWidth());
    next->setUseDesignMetrics(shown->useDesignMetrics());
    next->setBaseUrl(shown->baseUrl());
    // No layout while it is filled: the view gives it its width when shown.
    next->setPageSize(QSizeF(0, 0));
    return next;
}

void RichEdit::showDocument(QTextDocument* next) {
    QTextDocument* previous = document();
    if (!next || next == previous)
        return;
    // The first document belongs to Qt's text control, which deletes it
    // itself; later ones are the editor's.
    const bool ours = previous && previous->parent() == this;
    next->setParent(this);
    // Laid out for the view's screen, as the editor's first document is.
    next->documentLayout()->setPaintDevice(viewport());
    setDocument(next);
    // Qt hands the old caret's typing format to the new caret; a page
    // starts with the format of its own first character instead.
    setTextCursor(QTextCursor(next));
    undoTypes();
    Q_EMIT documentReplaced();
    if (ours)
        delete previous;
}

void RichEdit::loadContent(const QByteArray& bytes, bool plainText) {
    // Read off screen, then put in place of the whole text in one edit
    // block: reading into the shown document would clear its undo history.
    const std::unique_ptr<QTextDocument> loaded(createDocument());
    if (plainText)
        rtf::readPlainText(bytes, loaded.get());
    else
        rtf::read(bytes, loaded.get());
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertFragment(QTextDocumentFragment(loaded.get()));
    rtf::restorePictures(document());
    cursor.endEditBlock();
    rtf::showKeptGroups(document());
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
}

bool RichEdit::modified() const {
    return document()->isModified();
}

bool RichEdit::canUndo() const {
    return document()->isUndoAvailable();
}

bool RichEdit::canRedo() const {
    return document()->isRedoAvailable();
}

int RichEdit::undoType() const {
    return undoTypes()->undoType();
}

int RichEdit::redoType() const {
    return undoTypes()->redoType();
}

// Qt's own undo does not look at the read-only switch.
void RichEdit::undo() {
    if (isReadOnly())
        return;
    undoTypes()->undo([this] { QTextEdit::undo(); });
}

void RichEdit::redo() {
    if (isReadOnly())
        return;
    undoTypes()->redo([this] { QTextEdit::redo(); });
}

void RichEdit::cut() {
    UndoTypes::ScopedType type(undoTypes(), UndoCut);
    QTextEdit::cut();
}

void RichEdit::paste() {
    UndoTypes::ScopedType type(undoTypes(), UndoPaste);
    QTextEdit::paste();
}

void RichEdit::pasteData(const QMimeData* source) {
    if (!source)
        return;
    UndoTypes::ScopedType type(undoTypes(), UndoPaste);
    QTextCursor cursor = textCursor();
    if (!insertPictureFromMimeData(cursor, source)) {
        insertFromMimeData(source);
        return;
    }
    setTextCursor(cursor);
}

void RichEdit::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Undo || event == QKeySequence::Redo) {
        event == QKeySequence::Undo ? undo() : redo();
        event->accept();
        return;
    }
    UndoType kind = UndoTyping;
    if (event == QKeySequence::Cut)
        kind = UndoCut;
    else if (event == QKeySequence::Paste)
        kind = UndoPaste;
    else if (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        kind = UndoDelete;
    UndoTypes::ScopedType type(undoTypes(), kind);
    QTextEdit::keyPressEvent(event);
}

void RichEdit::inputMethodEvent(QInputMethodEvent* event) {
    UndoTypes::ScopedType type(undoTypes(), UndoTyping);
    QTextEdit::inputMethodEvent(event);
}

int RichEdit::selectedPicture() const {
    const QTextCursor cursor = textCursor();
    if (cursor.selectionEnd() - cursor.selectionStart() != 1)
        return -1;
    const int position = cursor.selectionStart();
    return pictureFormatAt(document(), position).isValid() ? position : -1;
}

// An inline picture stands on its line's baseline, as Qt lays it out.
QRect RichEdit::pictureRect(int position) const {
    const QTextImageFormat format = pictureFormatAt(document(), position);
    const QTextBlock block = document()->findBlock(position);
    const QTextLayout* layout = block.layout();
    if (!format.isValid() || !layout)
        return {};
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return {};
    const QRectF blockRect = document()->documentLayout()->blockBoundingRect(block);
    const qreal left = blockRect.left() + line.cursorToX(inBlock);
    const qreal bottom = blockRect.top() + line.y() + line.ascent();
    const QPoint topLeft(qRound(left) - horizontalScrollBar()->value(),
                         qRound(bottom - format.height()) - verticalScrollBar()->value());
    return QRect(topLeft, QSize(qRound(format.width()), qRound(format.height())));
}

QRect RichEdit::selectedPictureRect() const {
    const int position = selectedPicture();
    return position < 0 ? QRect() : pictureRect(position);
}

QRect RichEdit::pictureHandle(Corner corner) const {
    if (QTextEdit::isReadOnly())
        return {};
    const QRect picture = selectedPictureRect();
    if (picture.isEmpty())
        return {};
    const int x = corner == TopLeft || corner == BottomLeft ? picture.left() : picture.right();
    const int y = corner == TopLeft || corner == TopRight ? picture.top() : picture.bottom();
    return QRect(x - handleSide / 2, y - handleSide / 2, handleSide, handleSide);
}

int RichEdit::handleAt(const QPoint& point) const {
    for (Corner corner : {BottomRight, BottomLeft, TopRight, TopLeft})
        if (pictureHandle(corner).adjusted(-1, -1, 1, 1).contains(point))
            return corner;
    return -1;
}

QSizeF RichEdit::draggedSize(const QPoint& point, Qt::KeyboardModifiers modifiers) const {
    const QPoint moved = point - m_dragStart;
    const bool left = m_dragCorner == TopLeft || m_dragCorner == BottomLeft;
    const bool top = m_dragCorner == TopLeft || m_dragCorner == TopRight;
    qreal width = m_dragFrom.width() + (left ? -moved.x() : moved.x());
    qreal height = m_dragFrom.height() + (top ? -moved.y() : moved.y());
    // With Shift held the picture keeps its proportions, led by the width.
    if (modifiers & Qt::ShiftModifier && m_dragFrom.width() > 0)
        height = width * m_dragFrom.height() / m_dragFrom.width();
    return QSizeF(qBound<qreal>(1, qRound(width), maxShownPictureSide),
                  qBound<qreal>(1, qRound(height), maxShownPictureSide));
}

// The handles follow the selection: the area they were drawn in and the one
// they go to are repainted.
void RichEdit::repaintHandles() {
    QRect area = selectedPictureRect();
    if (!area.isEmpty())
        area = area.adjusted(-handleSide, -handleSide, handleSide, handleSide);
    if (area == m_handlesArea && m_dragCorner < 0)
        return;
    viewport()->update(area.united(m_handlesArea));
    m_handlesArea = area;
}

void RichEdit::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    const QRect picture = selectedPictureRect();
    if (picture.isEmpty() || QTextEdit::isReadOnly())
        return;
    QPainter painter(viewport());
    if (m_dragCorner >= 0) {
        // The outline of the size the picture gets when the mouse is let go.
        QRect outline(picture.topLeft(), m_dragSize.toSize());
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(outline.adjusted(0, 0, -1, -1));
        return;
    }
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(picture.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    for (Corner corner : {TopLeft, TopRight, BottomLeft, BottomRight})
        painter.drawRect(pictureHandle(corner).adjusted(0, 0, -1, -1));
}

// A press on a handle of the selected picture starts resizing it.
void RichEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int corner = handleAt(event->position().toPoint());
        if (corner >= 0) {
            m_dragCorner = corner;
            m_dragStart = event->position().toPoint();
            m_dragPicture = selectedPicture();
            const QTextImageFormat format = pictureFormatAt(document(), m_dragPicture);
            m_dragFrom = QSizeF(format.width(), format.height());
            m_dragSize = m_dragFrom;
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

// A drag that moves text to another window removes it here.
void RichEdit::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragCorner >= 0) {
        m_dragSize = draggedSize(event->position().toPoint(), event->modifiers());
        viewport()->update();
        event->accept();
        return;
    }
    // Over a handle the mouse shows which way it resizes.
    const int corner =
        event->buttons() == Qt::NoButton ? handleAt(event->position().toPoint()) : -1;
    if (corner >= 0) {
        viewport()->setCursor(corner == TopLeft || corner == BottomRight ? Qt::SizeFDiagCursor
                                                                         : Qt::SizeBDiagCursor);
        m_handleCursor = true;
    } else if (m_handleCursor) {
        viewport()->setCursor(QTextEdit::isReadOnly() ? Qt::ArrowCursor : Qt::IBeamCursor);
        m_handleCursor = false;
    }
    UndoTypes::ScopedType type(undoTypes(), UndoDragDrop);
    QTextEdit::mouseMoveEvent(event);
}

// Letting go of a handle gives the picture the dragged size, as one step
// that undo takes back; the picture stays selected.
void RichEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragCorner < 0) {
        QTextEdit::mouseReleaseEvent(event);
        return;
    }
    const QSizeF size = draggedSize(event->position().toPoint(), event->modifiers());
    const int position = m_dragPicture;
    m_dragCorner = -1;
    m_dragPicture = -1;
    event->accept();
    if (!QTextEdit::isReadOnly() && resizePictureAt(document(), position, size)) {
        QTextCursor cursor(document());
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        setTextCursor(cursor);
    }
    viewport()->update();
}

void RichEdit::dropEvent(QDropEvent* event) {
    UndoTypes::ScopedType type(undoTypes(), UndoDragDrop);
    QTextEdit::dropEvent(event);
}

void RichEdit::insertFromMimeData(const QMimeData* source) {
    UndoTypes::ScopedType type(undoTypes(), UndoPaste);
    // One step of its own: a pasted word does not join the typing before it.
    QTextCursor block = textCursor();
    block.beginEditBlock();
    QTextEdit::insertFromMimeData(source);
    // Pictures copied from another page come without their image resource.
    rtf::restorePictures(document());
    block.endEditBlock();
}

} // namespace richedit
