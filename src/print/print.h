#pragma once

#include "print/topicpage.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class QPrinter;

namespace data {
class BookTable;
}

namespace print {
class PreviewWindow;
}

// The report of the current page: it reads the book table's current record
// each time it is laid out and shows it in the print preview. The printer
// settings chosen in the preview are kept for the next preview.
class TQuickRep : public QObject {
    Q_OBJECT
public:
    explicit TQuickRep(data::BookTable* table, QObject* parent = nullptr);
    ~TQuickRep() override;

    // The page of the table's current record (empty when there is none).
    print::TopicPage currentPage() const;
    // Every page of the current record's topic in the book's order, the
    // current one as the editor holds it; read through a connection of its
    // own, so the table stays where it is.
    QList<print::TopicPage> topicPages() const;
    // Opens the preview of the current record, or lays the open one out
    // anew and brings it to the front. Returns at once: the preview is an
    // ordinary window.
    print::PreviewWindow* Preview();
    print::PreviewWindow* previewWindow() const;
    // Made on first use: setting up a printer asks the print system for
    // its printers, which the program's start need not wait for.
    QPrinter* printer() const;

private:
    data::BookTable* m_table;
    mutable std::unique_ptr<QPrinter> m_printer;
    QPointer<print::PreviewWindow> m_preview;
};

// The print layout: a window that is never shown; it carries the report.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(data::BookTable* table, QWidget* parent = nullptr);
    ~TForm2() override;

    TQuickRep* QuickRep1 = nullptr;
};

// The one print layout, made at start-up.
extern TForm2* Form2;
