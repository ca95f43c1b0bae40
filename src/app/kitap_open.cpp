// Opening a book file from the "Dosya" menu: the way back to a book when the
// one the program started with could not be opened, or was closed.

#include "app/kitap.h"
#include "platform/programpaths.h"

#include "book/bookcontroller.h"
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
    if (!m_book->askToSave())
        return;
    m_closedBySettings = false;
    m_book->openFile(fileName);
}
