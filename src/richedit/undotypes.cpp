#include "richedit/undotypes.h"

#include <QTextDocument>

namespace richedit {

UndoTypes::UndoTypes(QTextDocument* document) : QObject(document), m_document(document) {
    connect(document, &QTextDocument::undoCommandAdded, this, &UndoTypes::stepAdded);
}

void UndoTypes::stepAdded() {
    // A new step ends what could be redone.
    m_redo.clear();
    m_undo.append(m_pending);
}

// The document drops its history on its own (loading a page clears it):
// forget the types of steps that are gone.
void UndoTypes::dropStale() const {
    if (m_running)
        return;
    if (!m_document->isUndoAvailable())
        m_undo.clear();
    if (!m_document->isRedoAvailable())
        m_redo.clear();
}

int UndoTypes::undoType() const {
    dropStale();
    return m_undo.isEmpty() ? UndoUnknown : m_undo.last();
}

int UndoTypes::redoType() const {
    dropStale();
    return m_redo.isEmpty() ? UndoUnknown : m_redo.last();
}

void UndoTypes::undo(const std::function<void()>& run) {
    dropStale();
    if (!m_document->isUndoAvailable())
        return;
    // The type moves before the step does: the notifications of the undo
    // already see it on the other stack.
    m_redo.append(m_undo.isEmpty() ? UndoUnknown : m_undo.takeLast());
    runStep(run);
}

void UndoTypes::redo(const std::function<void()>& run) {
    dropStale();
    if (!m_document->isRedoAvailable())
        return;
    m_undo.append(m_redo.isEmpty() ? UndoUnknown : m_redo.takeLast());
    runStep(run);
}

void UndoTypes::runStep(const std::function<void()>& run) {
    m_running = true;
    try {
        run();
    } catch (...) {
        m_running = false;
        throw;
    }
    m_running = false;
    dropStale();
}

UndoTypes::ScopedType::ScopedType(UndoTypes* types, UndoType type) : m_types(types) {
    if (m_types->m_pendingSet)
        return;
    m_types->m_pending = type;
    m_types->m_pendingSet = true;
    m_set = true;
}

UndoTypes::ScopedType::~ScopedType() {
    if (!m_set)
        return;
    m_types->m_pending = UndoUnknown;
    m_types->m_pendingSet = false;
}

} // namespace richedit
