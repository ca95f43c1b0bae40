#pragma once

#include "richedit/linecounter.h"
#include "richedit/paragraph.h"
#include "richedit/selectiontype.h"
#include "richedit/textattributes.h"
#include "richedit/undotypes.h"

#include <QPointer>
#include <QTextEdit>

namespace richedit {

// The rich-text editor component: a QTextEdit that keeps its selection
// visible when it loses the focus and inserts a tab character on Tab, with
// the operations the program relies on: character attributes of the
// selection and of the word at the caret, selection type, caret line and
// column as laid out, and undo and redo that know what kind of step they
// take back.
class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEdit(QWidget* parent = nullptr);

    TextAttributes selAttributes() { return {this, TextAttributes::Target::Selection}; }
    TextAttributes wordAttributes() { return {this, TextAttributes::Target::Word}; }
    // The paragraphs the selection touches.
    ParagraphAttributes paraAttributes() { return ParagraphAttributes(this); }

    // Characters selected (pictures and paragraph ends count one each).
    int selLength() const;
    // A set of SelectionFlag values.
    int selectionType() const;
    // The line and column of the selection's start (of the caret when
    // nothing is selected), counted from 0, as the text is laid out.
    LineCounter::Position caretPos();

    bool modified() const;

    // A new, empty document set up as the shown one is (default font, text
    // options, margins), to be filled off screen and then shown with
    // showDocument(). Filling a document that no view lays out is several
    // times faster than filling the shown one.
    QTextDocument* createDocument();
    // Shows the document in place of the current one, which is deleted. The
    // editor takes the document over; the caret goes to its start with the
    // typing format of its first character, and the undo types and the line
    // count follow the new document. The editor's change notifications run
    // while the document is swapped; documentReplaced() follows them.
    void showDocument(QTextDocument* document);

    // Replaces the whole content with the bytes (read as plain text, or as
    // RTF when they are RTF and plainText is false), as one step that undo
    // takes back; the caret then stands at the start, scrolled into view.
    void loadContent(const QByteArray& bytes, bool plainText);

    // A read-only editor neither undoes nor redoes.
    bool canUndo() const;
    bool canRedo() const;
    int undoType() const;
    int redoType() const;
    void undo();
    void redo();

    // The clipboard commands, with the undo type of the step they make.
    void cut();
    void paste();
    // Pastes the data at the caret as one paste step: a picture in the
    // program's own picture format keeps its file's bytes, anything else
    // goes in as an ordinary paste would put it.
    void pasteData(const QMimeData* source);

    // The corners of a picture, for its resize handles.
    enum Corner { TopLeft, TopRight, BottomLeft, BottomRight };
    // The position of the one picture the selection holds and nothing else,
    // -1 when the selection is not exactly one picture.
    int selectedPicture() const;
    // Where the selected picture is drawn, in the viewport's coordinates;
    // an empty rectangle when no single picture is selected.
    QRect selectedPictureRect() const;
    // The selected picture's resize handle at the corner, in the viewport's
    // coordinates; empty when no single picture is selected or the editor
    // is read-only. Dragging a handle resizes the picture as one undo step.
    QRect pictureHandle(Corner corner) const;

Q_SIGNALS:
    // The caret moved or the selection changed.
    void selectionChange();
    // The text or its formatting changed.
    void contentChange();
    // showDocument() put another document in place: whoever watches the
    // document connects to the new one.
    void documentReplaced();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    UndoTypes* undoTypes() const;
    LineCounter* lineCounter();
    QRect pictureRect(int position) const;
    int handleAt(const QPoint& point) const;
    // The size the picture being dragged would get with the mouse at the point.
    QSizeF draggedSize(const QPoint& point, Qt::KeyboardModifiers modifiers) const;
    void repaintHandles();

    mutable QPointer<UndoTypes> m_undoTypes;
    QPointer<LineCounter> m_lines;
    // A handle drag: the corner (-1 when none), where it began, the picture's
    // position and size then, and the size shown while dragging.
    int m_dragCorner = -1;
    QPoint m_dragStart;
    int m_dragPicture = -1;
    QSizeF m_dragFrom;
    QSizeF m_dragSize;
    // The area the handles were last drawn in, to be repainted when they go.
    QRect m_handlesArea;
    bool m_handleCursor = false;
};

} // namespace richedit
