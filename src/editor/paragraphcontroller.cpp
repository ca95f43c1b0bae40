/*
 * Adds the paragraph settings command with its shortcut and, when it is triggered, runs the dialog
 * on the editor's paragraphs.
 */
#include "editor/paragraphcontroller.h"

#include "editor/paragrafayar.h"
#include "platform/commands.h"
#include "platform/guard.h"
#include "richedit/paragraph.h"
#include "richedit/richedit.h"

#include <QAction>

ParagraphController::ParagraphController(richedit::RichEdit* editor, QObject* parent)
    : QObject(parent), Yazi(editor) {
    setObjectName(QStringLiteral("ParagraphController"));
    // Shift+A alone would take every capital A typed in the editor.
    QAction* paragraph =
        platform::makeCommand(this, {"Paragraf1", "Paragraf Ayarları ...",
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), -1, nullptr});
    connect(paragraph, &QAction::triggered, this,
            platform::guarded(this, &ParagraphController::Paragraf1Click));
}

void ParagraphController::Paragraf1Click() {
    // The attributes are bound to the editor and passed by reference, so confirmed values go
    // through them. The return value is not needed: focus goes back to the editor either way.
    richedit::ParagraphAttributes paragraph(Yazi);
    EditParagraphAttributes(paragraph, Yazi->window());
    platform::focusIfShown(Yazi);
}
