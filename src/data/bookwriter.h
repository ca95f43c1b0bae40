#pragma once

#include "data/sqlite.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace data {

// Makes a new book file: table "Sarmalkent" with Konu, Altkonu and Aciklama,
// encrypted with the password (none when empty). Used by the tools that build
// the sample book and the benchmark books, by the converter of old books and
// by "Yeni Kitap" (createEmptyBook() in booktable.h). The book is written in
// the current layout (see booklayout.h).
class BookWriter {
public:
    // Replace: an existing file of that name is replaced (the engine makes
    // the file). EmptyFile: the caller has made the file, empty, with the
    // mode it wants, and the engine only opens it; anything else there is
    // refused.
    enum class Target { Replace, EmptyFile };

    BookWriter(const QString& fileName, const QString& password, Target target = Target::Replace);
    ~BookWriter();

    void addPage(const QString& konu, const QString& altkonu, const QByteArray& aciklama);
    // Commits the pages; without it nothing is kept.
    void finish();

private:
    SqliteDb m_db;
    std::unique_ptr<SqliteStatement> m_insert;
    bool m_finished = false;
};

} // namespace data
