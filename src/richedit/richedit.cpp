#include "richedit/richedit.h"

#include "richedit/picturefile.h"

#include "rtf/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <memory>

namespace richedit {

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

// A drag that moves text to another window removes it here.
void RichEdit::mouseMoveEvent(QMouseEvent* event) {
    UndoTypes::ScopedType type(undoTypes(), UndoDragDrop);
    QTextEdit::mouseMoveEvent(event);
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
