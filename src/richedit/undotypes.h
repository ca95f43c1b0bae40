#pragma once

#include <QList>
#include <QObject>

#include <functional>

class QTextDocument;

namespace richedit {

// What an undo step did.
enum UndoType {
    UndoUnknown = 0,
    UndoTyping = 1,
    UndoDelete = 2,
    UndoDragDrop = 3,
    UndoCut = 4,
    UndoPaste = 5,
};

// Keeps the type of each step of a document's undo history beside Qt's undo
// stack, which does not know them. The editor names the type of the steps it
// is about to make (ScopedType); a step made without a name is unknown.
// Every undo and redo of the document must run through undo() and redo()
// here, so that the types move between the two stacks with the steps.
class UndoTypes : public QObject {
    Q_OBJECT
public:
    explicit UndoTypes(QTextDocument* document);

    int undoType() const;
    int redoType() const;

    // Runs the editor's undo (or redo), which takes back (or repeats) one
    // step, and moves that step's type to the other stack.
    void undo(const std::function<void()>& run);
    void redo(const std::function<void()>& run);

    // The steps the document adds while one is alive take its type. The
    // outermost one wins: a drop that pastes stays a drop.
    class ScopedType {
    public:
        ScopedType(UndoTypes* types, UndoType type);
        ~ScopedType();
        ScopedType(const ScopedType&) = delete;
        ScopedType& operator=(const ScopedType&) = delete;

    private:
        UndoTypes* m_types;
        bool m_set = false;
    };

private:
    void stepAdded();
    void dropStale() const;
    void runStep(const std::function<void()>& run);

    QTextDocument* m_document;
    // Oldest first; the last undo step and the next redo step at the ends.
    mutable QList<int> m_undo;
    mutable QList<int> m_redo;
    UndoType m_pending = UndoUnknown;
    bool m_pendingSet = false;
    bool m_running = false;
};

} // namespace richedit
