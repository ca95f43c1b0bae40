#include "print/printcontroller.h"

#include "bound/dbrichedit.h"
#include "platform/commands.h"
#include "platform/guard.h"
#include "print/print.h"

#include <QAction>

PrintController::PrintController(bound::DBRichEdit* editor, QObject* parent)
    : QObject(parent), m_editor(editor) {
    setObjectName(QStringLiteral("PrintController"));
    QAction* print = platform::makeCommand(
        this, {"Yazdir1", "Yazdır ...", {}, 4, "Aktif konu yazıcı önizleme penceresini aç"});
    connect(print, &QAction::triggered, this,
            platform::guarded(this, &PrintController::BtnPrintClick));
}

// Shows the print preview of the book table's current record. Text typed in
// the editor is handed over to the record first, as leaving the editor would
// (without storing it), so that the printout shows what the user sees.
void PrintController::BtnPrintClick() {
    m_editor->updateData();
    if (Form2)
        Form2->QuickRep1->Preview();
}
