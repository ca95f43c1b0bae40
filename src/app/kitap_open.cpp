// Opening a book file from the "Dosya" menu: the way back to a book when the
// one the program started with could not be opened, or was closed.

#include "app/kitap.h"
#include "platform/programpaths.h"

#include "book/topictree.h"
#include "data/datasource.h"
#include "platform/filedialog.h"

#include <QFileDialog>
#include <QFileInfo>

QFileDialog* TForm1::bookDialog() {
    if (m_bookDialog)
        return m_bookDialog;
    m_bookDialog = new QFileDialog(this);
    m_bookDialog->setObjectName(QStringLiteral("KitapAcDialog"));
    m_bookDialog->setWindowTitle(QStringLiteral("Kitap Aç"));
    m_bookDialog->setOption(QFileDialog::DontUseNativeDialog);
    m_bookDialog->setAcceptMode(QFileDialog::AcceptOpen);
    m_bookDialog->setFileMode(QFileDialog::ExistingFile);
    platform::setWindowsFilter(m_bookDialog,
                               QStringLiteral("Kitap Dosyaları (*.mdb)|*.mdb|Tüm Dosyalar (*)|*"));
    // It first opens on the book the program started with, missing or not.
    const QFileInfo book(BookFileName());
    m_bookDialog->setDirectory(book.absolutePath());
    m_bookDialog->selectFile(book.fileName());
    return m_bookDialog;
}

void TForm1::KitapAc1Click() {
    const QString fileName = platform::runFileDialog(bookDialog());
    if (fileName.isEmpty())
        return;
    // A page being edited is stored or dropped first, with the question
    // asked at closing; backing out of it keeps the book open as it is.
    if (!FormClose())
        return;
    openBookFile(fileName);
}

// Closes the book shown and opens the file as a start with that book would:
// its password from the settings file that goes with it, an old book offered
// for conversion, the tree filled and its first page shown. A file that
// cannot be opened is reported once and leaves the window without a book.
void TForm1::openBookFile(const QString& fileName) {
    Table1->close();
    m_closedBySettings = false;
    DataSource1->setEnabled(false);
    TreeView1->clearNodes();
    PathList.clear();
    // The counter of the book closed would otherwise stay on.
    setPanelText(0, QString());
    setPanelText(1, QString());
    setupProgramPaths(fileName);
    openBook();
    fillTree();
    UpdateActions();
}
