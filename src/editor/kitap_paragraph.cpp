// The main window's command for the paragraph settings dialog.
#include "app/kitap.h"

#include "bound/dbrichedit.h"
#include "editor/paragrafayar.h"
#include "richedit/paragraph.h"

#include <QAction>

void TForm1::createParagraphCommand() {
    // The Paragraf1 action must already exist under the window when this runs, as the next line
    // uses it directly.
    QAction* action = findChild<QAction*>(QStringLiteral("Paragraf1"));
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, &TForm1::Paragraf1Click);
}

void TForm1::Paragraf1Click() {
    richedit::ParagraphAttributes paragraph(Yazi);
    EditParagraphAttributes(paragraph, this);
    // The editor gets the focus however the dialog was closed.
    FocusEditor();
}
