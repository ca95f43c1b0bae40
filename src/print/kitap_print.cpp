// The main window's print command.

#include "app/kitap.h"

#include "bound/dbrichedit.h"
#include "print/print.h"

// Shows the print preview of the book table's current record. Text typed in
// the editor is handed over to the record first, as leaving the editor would
// (without storing it), so that the printout shows what the user sees.
void TForm1::BtnPrintClick() {
    Yazi->updateData();
    if (Form2)
        Form2->QuickRep1->Preview();
}
