#pragma once

#include <QObject>

class ObjectEditing;
class QAction;
class QFileDialog;

namespace data {
class BookTable;
} // namespace data
namespace richedit {
class RichEdit;
} // namespace richedit

// The insert commands of the page editor: a text or RTF file's content, a
// picture file, an embedded object, and the selected object's properties.
// Objects opened in the desktop's programs come back into the page.
class InsertController : public QObject {
    Q_OBJECT
public:
    // The table is put into editing before the page changes.
    InsertController(richedit::RichEdit* editor, data::BookTable* table, QObject* parent);

    ObjectEditing* objectEditing() const { return m_objectEditing; }

private:
    void MetinEkle1Click();
    void InsertBitmap();
    void InsertObject();
    void ResimOzellikleri1Click();
    // The properties command is there for one selected picture or object.
    void updatePropertiesCommand();
    void requireEditablePage();
    void beginPageEdit();
    // The file dialogs are made on first use and kept, so each opens where
    // it was left; building them costs more than the rest of the window.
    QFileDialog* openDialog1();
    QFileDialog* openPictureDialog();

    richedit::RichEdit* Yazi;
    data::BookTable* Table1;
    QAction* ResimOzellikleri1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QFileDialog* OpenPictureDialog = nullptr;
    ObjectEditing* m_objectEditing = nullptr;
};
