// The main window's work on the book file itself: reading the book while the
// window is being built, and bringing a book that is open for writing up to
// the current layout once the window is shown (the names index that makes
// later starts fast), with its progress in the status bar.

#include "app/kitap.h"
#include "data/booklayout.h"
#include "import/jetheader.h"
#include "platform/profile.h"
#include "platform/programpaths.h"
#include "platform/wipe.h"

#include <QScopeGuard>

namespace {

// The book's password, as openBook() reads it.
QString bookPassword() {
    return platform::getPrivateProfileString(QStringLiteral("Veritabani"), QStringLiteral("Sifre"),
                                             QString(), IniFileName());
}

} // namespace

void TForm1::openBookEarly() {
    // An old (Jet) book is first offered for conversion by openBook().
    if (import::jetKind(BookFileName()) != import::JetKind::NotJet)
        return;
    QString password = bookPassword();
    data::BookTable::openEarly(BookFileName(), password);
    platform::wipe(password);
}

void TForm1::beginOpenBook() {
    // The same file and password as openBook(), which takes over this work
    // (or an opening begun earlier for them).
    m_bookPassword = bookPassword();
    Table1->setFileName(BookFileName());
    Table1->setPassword(m_bookPassword);
    // An old (Jet) book is first offered for conversion by openBook().
    if (import::jetKind(BookFileName()) != import::JetKind::NotJet)
        return;
    Table1->openInBackground();
}

void TForm1::startLayoutUpgrade() {
    // The upgrade is the last use of the window's copy of the password: the
    // table keeps its own, and the upgrade's worker takes one as it starts.
    const auto wipePassword = qScopeGuard([this] { platform::wipe(m_bookPassword); });
    // A book opened read-only (or not open) is left exactly as it is.
    if (!Table1->active() || !Table1->canModify() || m_layoutUpgrade)
        return;
    if (!data::layout::needsUpgrade(Table1->layoutVersion(), Table1->hasNamesIndex()))
        return;
    m_layoutUpgrade = new data::BookUpgrade(this);
    m_layoutUpgrade->setObjectName(QStringLiteral("BookUpgrade"));
    connect(m_layoutUpgrade, &data::BookUpgrade::progress, this, [this](int percent) {
        setPanelText(2, QStringLiteral("Kitap hızlı açılış için hazırlanıyor: %%1").arg(percent));
    });
    connect(m_layoutUpgrade, &data::BookUpgrade::finished, this, [this](const QString& error) {
        setPanelText(2,
                     error.isEmpty()
                         ? QStringLiteral("Kitap hızlı açılış için hazırlandı.")
                         : QStringLiteral("Kitap hızlı açılış için hazırlanamadı: %1").arg(error));
    });
    m_layoutUpgrade->start(Table1->fileName(), m_bookPassword, Table1->recordCount());
}
