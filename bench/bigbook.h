#pragma once

#include <QString>

namespace bench {

enum class BookShape {
    Spread,   // topics of about fifty subtopics each
    OneTopic, // every page under a single topic
};

// Writes a book of the given number of pages into folder/Data.mdb, with a
// Sarmalkent.ini holding its database password. Pages are RTF of realistic
// size (2 to 12 KB: headings, formatted runs, bullets, Turkish text).
void makeBigBook(const QString& folder, int pages, BookShape shape);

// The database password the generated books use.
QString bigBookPassword();

} // namespace bench
