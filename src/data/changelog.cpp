/*
 * Gives a book a random identity and a log of changed rowids, and reads both back. add() creates
 * what is missing; from then on the triggers stored in the database write the log, without a call
 * from here. A reader that remembers the last number it handled can compare it with firstChange()
 * and lastChange() and fetch the rest with changesAfter().
 */
#include "data/changelog.h"

#include <QString>

namespace data::changelog {

namespace {

bool exists(SqliteDb& db, const char* type, const char* name) {
    SqliteStatement query(db, "SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2");
    query.bind(1, QString::fromLatin1(type));
    query.bind(2, QString::fromLatin1(name));
    return query.step();
}

// Each trigger logs the rows it touched and forgets what is older than the
// log keeps; the newest entry is never forgotten, so the numbers only grow.
constexpr const char* triggerBody = " DELETE FROM SarmalkentDegisen WHERE Sira <= "
                                    "(SELECT max(Sira) FROM SarmalkentDegisen) - 100000; END";

} // namespace

void add(SqliteDb& db) {
    // The identity is inserted only together with its table, so calling add() again keeps the one
    // the book has.
    if (!exists(db, "table", "SarmalkentKimlik")) {
        db.exec("CREATE TABLE SarmalkentKimlik (Kimlik BLOB NOT NULL)");
        db.exec("INSERT INTO SarmalkentKimlik (Kimlik) VALUES (randomblob(16))");
    }
    if (!exists(db, "table", "SarmalkentDegisen"))
        db.exec(
            "CREATE TABLE SarmalkentDegisen (Sira INTEGER PRIMARY KEY, Kayit INTEGER NOT NULL)");
    // With 100005 as the newest number, this part deletes the entries up to 5 and leaves 100000;
    // it also supplies the END that closes each trigger.
    const QByteArray body(triggerBody);
    const auto trigger = [&](const char* name, const QByteArray& sql) {
        if (!exists(db, "trigger", name))
            db.exec(sql.constData());
    };
    trigger("SarmalkentDegisenEkle",
            "CREATE TRIGGER SarmalkentDegisenEkle AFTER INSERT ON Sarmalkent BEGIN "
            "INSERT INTO SarmalkentDegisen (Kayit) VALUES (new.rowid);" +
                body);
    // An update that moves row 7 to rowid 9 logs 7 and then 9; one that keeps the rowid logs 7
    // once.
    trigger("SarmalkentDegisenDegistir",
            "CREATE TRIGGER SarmalkentDegisenDegistir AFTER UPDATE ON Sarmalkent BEGIN "
            "INSERT INTO SarmalkentDegisen (Kayit) VALUES (old.rowid);"
            "INSERT INTO SarmalkentDegisen (Kayit) SELECT new.rowid WHERE new.rowid <> old.rowid;" +
                body);
    trigger("SarmalkentDegisenSil",
            "CREATE TRIGGER SarmalkentDegisenSil AFTER DELETE ON Sarmalkent BEGIN "
            "INSERT INTO SarmalkentDegisen (Kayit) VALUES (old.rowid);" +
                body);
}

bool present(SqliteDb& db) {
    return exists(db, "table", "SarmalkentKimlik") && exists(db, "table", "SarmalkentDegisen") &&
           exists(db, "trigger", "SarmalkentDegisenEkle") &&
           exists(db, "trigger", "SarmalkentDegisenDegistir") &&
           exists(db, "trigger", "SarmalkentDegisenSil");
}

QByteArray identity(SqliteDb& db) {
    if (!present(db))
        return {};
    SqliteStatement query(db, "SELECT Kimlik FROM SarmalkentKimlik LIMIT 1");
    if (!query.step())
        return {};
    const QVariant value = query.columnValue(0);
    // SQLite does not force the declared BLOB type on a value, so one stored as another type
    // counts as no identity.
    return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : QByteArray();
}

qint64 lastChange(SqliteDb& db) {
    SqliteStatement query(db, "SELECT max(Sira) FROM SarmalkentDegisen");
    return query.step() ? query.columnInt64(0) : 0;
}

// If a reader stopped at 40 and this returns 42, entry 41 has been dropped and the log alone
// cannot bring that reader up to date.
qint64 firstChange(SqliteDb& db) {
    SqliteStatement query(db, "SELECT min(Sira) FROM SarmalkentDegisen");
    return query.step() ? query.columnInt64(0) : 0;
}

// A row changed twice appears twice, and a deleted row looks like the others, since a Change does
// not say what kind of change it was.
std::vector<Change> changesAfter(SqliteDb& db, qint64 after) {
    SqliteStatement query(
        db, "SELECT Sira, Kayit FROM SarmalkentDegisen WHERE Sira > ?1 ORDER BY Sira");
    query.bind(1, after);
    std::vector<Change> changes;
    while (query.step())
        changes.push_back({query.columnInt64(0), query.columnInt64(1)});
    return changes;
}

} // namespace data::changelog
