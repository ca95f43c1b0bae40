#include "print/print.h"

#include "data/booktable.h"
#include "data/sqlite.h"
#include "platform/wipe.h"
#include "print/previewwindow.h"

#include <QPrinter>
#include <QScopeGuard>

#include <sqlcipher/sqlite3.h>

TForm2* Form2 = nullptr;

TQuickRep::TQuickRep(data::BookTable* table, QObject* parent) : QObject(parent), m_table(table) {
    setObjectName(QStringLiteral("QuickRep1"));
}

QPrinter* TQuickRep::printer() const {
    if (m_printer)
        return m_printer.get();
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // One copy, no duplex, all pages, the printer's own paper bin.
    m_printer->setCopyCount(1);
    m_printer->setDuplex(QPrinter::DuplexNone);
    m_printer->setPrintRange(QPrinter::AllPages);
    m_printer->setPaperSource(QPrinter::Auto);
    print::setTopicPageLayout(m_printer.get());
    return m_printer.get();
}

TQuickRep::~TQuickRep() {
    // The preview draws with this report's printer.
    delete m_preview.data();
}

print::TopicPage TQuickRep::currentPage() const {
    if (!m_table || !m_table->active() || m_table->isEmpty())
        return {};
    return {m_table->fieldText(QStringLiteral("Konu")),
            m_table->fieldText(QStringLiteral("Altkonu")),
            m_table->fieldValue(QStringLiteral("Aciklama")).toByteArray()};
}

QList<print::TopicPage> TQuickRep::topicPages() const {
    QList<print::TopicPage> pages;
    if (!m_table || !m_table->active() || m_table->isEmpty())
        return pages;
    const print::TopicPage current = currentPage();
    const data::Bookmark currentRow = m_table->bookmark();
    // A connection of its own that only reads: the table stays on its record.
    data::SqliteDb db;
    if (db.open(m_table->fileName()) != SQLITE_OK)
        return {current};
    QByteArray password = m_table->password().toUtf8();
    const auto wipePassword = qScopeGuard([&password] { platform::wipe(password); });
    db.keyWith(m_table->derivedKey(), password);
    db.exec("PRAGMA query_only = 1");
    data::SqliteStatement rows(
        db, "SELECT rowid, Altkonu, Aciklama FROM Sarmalkent WHERE Konu = ? ORDER BY rowid");
    rows.bind(1, current.konu);
    while (rows.step()) {
        // The page shown goes with what the editor holds, stored or not.
        if (rows.columnInt64(0) == currentRow)
            pages << current;
        else
            pages << print::TopicPage{current.konu, rows.columnText(1), rows.columnStored(2).bytes};
    }
    if (pages.isEmpty())
        pages << current;
    return pages;
}

print::PreviewWindow* TQuickRep::previewWindow() const {
    return m_preview.data();
}

print::PreviewWindow* TQuickRep::Preview() {
    if (!m_preview) {
        m_preview = new print::PreviewWindow(printer());
        m_preview->setTopicPages([this] { return topicPages(); });
    }
    m_preview->setPage(currentPage());
    m_preview->show();
    m_preview->raise();
    m_preview->activateWindow();
    return m_preview;
}

TForm2::TForm2(data::BookTable* table, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form2"));
    QuickRep1 = new TQuickRep(table, this);
    if (!Form2)
        Form2 = this;
}

TForm2::~TForm2() {
    if (Form2 == this)
        Form2 = nullptr;
}
