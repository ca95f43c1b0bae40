#pragma once

#include "data/sqlite.h"

#include <QByteArray>

#include <vector>

namespace data {

// What a book carries for the program's search index (layout version 2):
//   SarmalkentKimlik   one row, a random identity made once for the book,
//                      that ties an index to this book and no other;
//   SarmalkentDegisen  a log of the rowids of "Sarmalkent" that were
//                      inserted, updated or deleted, numbered in order, kept
//                      by triggers on the table, so that every program that
//                      writes the book (older copies of this one too) leaves
//                      a trace the index follows without reading every page.
// The log keeps its last `changeLogKeeps` entries; an index that fell further
// behind builds itself again.
namespace changelog {

constexpr qint64 changeLogKeeps = 100000;

// Adds whichever of the identity, the log and its triggers the book lacks.
// Runs inside the caller's write transaction.
void add(SqliteDb& db);

// Whether the book has the identity and the log with its triggers.
bool present(SqliteDb& db);

// The book's identity; empty when it has none.
QByteArray identity(SqliteDb& db);

// The number of the last change logged, 0 when none.
qint64 lastChange(SqliteDb& db);
// The number of the oldest change still logged, 0 when none.
qint64 firstChange(SqliteDb& db);

struct Change {
    qint64 number;
    qint64 rowid;
};
// The changes logged after `after`, oldest first.
std::vector<Change> changesAfter(SqliteDb& db, qint64 after);

} // namespace changelog

} // namespace data
