// Books as documents, from the "Dosya" menu and the start page: opening a
// book file, making a new one, the books opened last, closing the book, the
// user guide; and what follows a book's change: the window's title, the
// recent list, the start page and the one-window-per-book socket.

#include "app/kitap.h"
#include "app/startpage.h"
#include "platform/programpaths.h"

#include "book/bookcontroller.h"
#include "book/bookpassword.h"
#include "data/booktable.h"
#include "platform/error.h"
#include "platform/filedialog.h"
#include "platform/guard.h"
#include "platform/messagedlg.h"
#include "platform/singleinstance.h"
#include "platform/userguide.h"
#include "platform/userstate.h"
#include "platform/wipe.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QWindow>

namespace {

// Written without the dot, as the dialog's default suffix takes it; YeniKitap1Click adds the dot
// itself.
const QString kBookSuffix = QStringLiteral("mdb");

} // namespace

// The window is the dialog's parent and deletes it, so callers must not. Later calls return it as
// the last use left it, folder included.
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

QFileDialog* TForm1::newBookDialog() {
    if (m_newBookDialog)
        return m_newBookDialog;
    m_newBookDialog = new QFileDialog(this);
    m_newBookDialog->setObjectName(QStringLiteral("YeniKitapDialog"));
    m_newBookDialog->setWindowTitle(QStringLiteral("Yeni Kitap"));
    m_newBookDialog->setOption(QFileDialog::DontUseNativeDialog);
    // The question about a file that is there is the program's own, in Turkish.
    m_newBookDialog->setOption(QFileDialog::DontConfirmOverwrite);
    m_newBookDialog->setAcceptMode(QFileDialog::AcceptSave);
    m_newBookDialog->setFileMode(QFileDialog::AnyFile);
    m_newBookDialog->setDefaultSuffix(kBookSuffix);
    platform::setWindowsFilter(m_newBookDialog,
                               QStringLiteral("Kitap Dosyaları (*.mdb)|*.mdb|Tüm Dosyalar (*)|*"));
    m_newBookDialog->setDirectory(QFileInfo(BookFileName()).absolutePath());
    m_newBookDialog->selectFile(QStringLiteral("Yeni Kitap.mdb"));
    return m_newBookDialog;
}

// The shared way in for KitapAc1Click, Kilavuz1Click and openRecentBook. YeniKitap1Click does the
// same steps itself, since it has to write the file between the save question and the opening.
void TForm1::openBookFile(const QString& fileName, const QString& knownPassword) {
    // A page being edited is stored or dropped first, with the question
    // asked at closing; backing out of it keeps the book open as it is.
    if (!m_book->askToSave())
        return;
    // Left set, the flag would make SaveViewSettings write "T1" = 0 if this opening fails, and the
    // next start would then close its book. Cleared, a failed opening leaves the entry alone.
    m_closedBySettings = false;
    m_book->openFile(fileName, knownPassword);
}

void TForm1::KitapAc1Click() {
    const QString fileName = platform::runFileDialog(bookDialog());
    if (fileName.isEmpty())
        return;
    openBookFile(fileName);
}

void TForm1::YeniKitap1Click() {
    QString fileName = platform::runFileDialog(newBookDialog());
    if (fileName.isEmpty())
        return;
    // A typed "Notlar" becomes "Notlar.mdb", while "Notlar.txt" keeps its own suffix. This has to
    // come before the checks below, so that they look at the name that will be written.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + kBookSuffix;
    fileName = QFileInfo(fileName).absoluteFilePath();
    // Tested before the overwrite question because exists() is true for a folder as well, and the
    // user would be asked about replacing it.
    if (QFileInfo(fileName).isDir())
        throw platform::Error(QStringLiteral("%1 bir klasör; kitap için bir dosya adı seçin.")
                                  .arg(QDir::toNativeSeparators(fileName)));
    if (QFileInfo::exists(fileName) &&
        platform::messageDlg(QStringLiteral("%1 zaten var. Silinip yerine yeni, boş bir kitap "
                                            "yazılsın mı?")
                                 .arg(QDir::toNativeSeparators(fileName)),
                             platform::MsgDlgType::Confirmation,
                             platform::mbYes | platform::mbNo) != platform::mbYes)
        return;
    QString password;
    bool remember = false;
    {
        // The dialog lives only in this block, so its two answers are copied out to variables that
        // outlast it. Cancelling here leaves a file already at that path untouched.
        bookpassword::NewBookPasswordDialog dialog(fileName, this);
        if (dialog.exec() != QDialog::Accepted)
            return;
        password = dialog.password();
        remember = dialog.remember();
    }
    // Declared after the password so that it runs while the string still exists. It covers each
    // way out from here on: a refused save question, an exception and the normal end.
    const auto wipePassword = qScopeGuard([&password] { platform::wipe(password); });
    // The page being edited is settled before anything is written.
    if (!m_book->askToSave())
        return;
    // The book is made before its password is kept: if this throws, no password is remembered for
    // a book that was not written.
    data::createEmptyBook(fileName, password);
    if (remember)
        bookpassword::keep(fileName, password);
    m_closedBySettings = false;
    // Called directly, since openBookFile would put the save question a second time.
    m_book->openFile(fileName, password);
}

void TForm1::KitabiKapat1Click() {
    if (!m_book->askToSave())
        return;
    // Set before closing, because bookChanged shows the start page for a closed book only when
    // this flag is on.
    m_startPageAllowed = true;
    m_book->closeBook();
}

void TForm1::Kilavuz1Click() {
    // The guide opens like any other book: it takes the place of the one shown, after the same
    // save question.
    openBookFile(platform::userGuideBook());
}

void TForm1::openRecentBook(const QString& fileName) {
    // A folder now standing at that path counts as missing too. Any answer but Yes keeps the
    // entry, so a book on a drive that is absent for the moment stays in the list.
    if (!QFileInfo(fileName).isFile()) {
        if (platform::messageDlg(QStringLiteral("Kitap bulunamadı: %1\n\nSon kitaplar "
                                                "listesinden çıkarılsın mı?")
                                     .arg(QDir::toNativeSeparators(fileName)),
                                 platform::MsgDlgType::Confirmation,
                                 platform::mbYes | platform::mbNo) == platform::mbYes) {
            platform::removeRecentBook(fileName);
            fillRecentMenu();
            // Showing the page again makes it read the shortened list; a hidden page is left
            // alone, as it gets the list when next shown.
            if (startPageShown())
                showStartPage(true);
        }
        return;
    }
    openBookFile(fileName);
}

void TForm1::ListeyiTemizle1Click() {
    platform::clearRecentBooks();
    fillRecentMenu();
    if (startPageShown())
        showStartPage(true);
}

void TForm1::fillRecentMenu() {
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    const QStringList books = platform::recentBooks();
    for (int i = 0; i < books.size(); ++i) {
        const QString book = books[i];
        QString line = StartPage::lineFor(book);
        // A single "&" in a menu text marks the shortcut key, so "A&B" has to be written "A&&B" to
        // show as typed. Only the book's line is doubled, before the item's own "&" is put in
        // front.
        line.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first book gets "&1", so the key 1 picks it. The line is filled in last, so a "%1"
        // within a file name is not taken for a place to fill.
        QAction* item = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(line));
        item->setObjectName(QStringLiteral("SonKitap%1").arg(i + 1));
        item->setData(book);
        // The handler holds its own copy of the path and does not depend on the item or on the
        // list read above.
        connect(item, &QAction::triggered, this,
                platform::guarded([this, book] { openRecentBook(book); }));
    }
    if (books.isEmpty()) {
        QAction* none = m_recentMenu->addAction(QStringLiteral("(liste boş)"));
        none->setObjectName(QStringLiteral("SonKitapYok"));
        none->setEnabled(false);
    }
    m_recentMenu->addSeparator();
    QAction* clear = m_recentMenu->addAction(QStringLiteral("Listeyi &Temizle"));
    clear->setObjectName(QStringLiteral("ListeyiTemizle1"));
    clear->setEnabled(!books.isEmpty());
    connect(clear, &QAction::triggered, this,
            platform::guarded(this, &TForm1::ListeyiTemizle1Click));
}

bool TForm1::startPageShown() const {
    // isHidden() asks about the page's own state, so the answer also holds while the window itself
    // is not yet on the screen; isVisible() would then be false.
    return m_startPage && !m_startPage->isHidden();
}

void TForm1::showStartPage(bool shown) {
    if (shown) {
        // Filled in at each call, so calling with true while the page is already shown refreshes
        // it.
        m_startPage->setBooks(platform::recentBooks());
        m_startPage->setProblem(m_book ? m_book->openError() : QString());
    }
    Splitter1->setVisible(!shown);
    m_startPage->setVisible(shown);
    // While the window is not visible the page is prepared without moving the focus.
    if (shown && isVisible())
        m_startPage->focusFirst();
    applyBookLock();
}

void TForm1::bookChanged() {
    const bool open = Table1->active();
    // Comes before the menu and the start page are filled, as both read the stored list.
    if (open)
        platform::addRecentBook(QFileInfo(Table1->fileName()).absoluteFilePath());
    fillRecentMenu();
    // With no book open and the page not allowed, the tree and the editor stay in view.
    showStartPage(!open && m_startPageAllowed);
    updateTitle();
    // The socket follows the book: it listens for the file now open and stops when none is, so a
    // closed book is no longer answered for.
    if (m_instance) {
        if (open)
            m_instance->listen(Table1->fileName());
        else
            m_instance->stop();
    }
}

QString TForm1::shownTitle() const {
    if (!Table1 || !Table1->active())
        return windowTitle();
    // Only the last suffix is dropped: "tarih.ders.mdb" gives "tarih.ders".
    return QStringLiteral("%1 - Sarmalkent 2.3")
        .arg(QFileInfo(Table1->fileName()).completeBaseName());
}

// The widget keeps the program's name as its title; the window on the
// screen shows the book's name before it. The book's path goes with the
// window for the desktop.
void TForm1::updateTitle() {
    setWindowFilePath(Table1->active() ? QFileInfo(Table1->fileName()).absoluteFilePath()
                                       : QString());
    // There is no native window until the widget is first created on the platform, and then there
    // is no title to set here.
    if (QWindow* window = windowHandle())
        window->setTitle(shownTitle());
}
