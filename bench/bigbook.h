#pragma once

#include <QList>
#include <QString>

namespace bench {

enum class BookShape {
    Spread,   // topics of about fifty subtopics each
    OneTopic, // every page under a single topic
};

// What a generated book holds.
struct BookPlan {
    int pages = 1000;
    BookShape shape = BookShape::Spread;
    // 0: pages of realistic size (2 to 12 KB); otherwise each page is about
    // this many bytes of RTF.
    int pageBytes = 0;
    // false: only the table with its three columns, no index and no layout
    // version, as a book converted from an old one or made by another tool.
    bool namesIndex = true;
    // Text-heavy pages of these sizes (bytes of RTF) added at the end under
    // the topic "Büyük sayfalar", subtopics "Sayfa <bytes>".
    QList<int> bigPages;
};

// Writes the book into folder/Data.mdb, with a Sarmalkent.ini holding its
// database password. Pages are RTF: headings, formatted runs, bullets,
// Turkish text.
void makeBook(const QString& folder, const BookPlan& plan);

// The older form: realistic pages, with our names index.
void makeBigBook(const QString& folder, int pages, BookShape shape);

// The database password the generated books use.
QString bigBookPassword();

// The subtopic under which a big page of this size is stored.
QString bigPageName(int bytes);

} // namespace bench
