#include "print/print.h"

#include "data/booktable.h"
#include "print/previewwindow.h"

#include <QPrinter>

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

print::PreviewWindow* TQuickRep::previewWindow() const {
    return m_preview.data();
}

print::PreviewWindow* TQuickRep::Preview() {
    if (!m_preview)
        m_preview = new print::PreviewWindow(printer());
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
