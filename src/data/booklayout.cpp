#include "data/booklayout.h"

#include "data/changelog.h"
#include "data/pagehistory.h"
#include "platform/error.h"
#include "platform/wipe.h"

#include <QStringList>

#include <atomic>

#include <sqlcipher/sqlite3.h>

namespace data {

namespace layout {

bool hasNamesIndex(SqliteDb& db) {
    // Index names come from the file: they go into the statement as quoted
    // identifiers, quotes doubled.
    QStringList indexes;
    {
        SqliteStatement list(db, "PRAGMA index_list(Sarmalkent)");
        while (list.step())
            if (list.columnInt64(4) == 0) // not a partial index
                indexes << list.columnText(1);
    }
    for (const QString& index : indexes) {
        QString name = index;
        name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        const QByteArray sql = "PRAGMA index_info(\"" + name.toUtf8() + "\")";
        SqliteStatement info(db, sql.constData());
        QStringList columns;
        while (info.step())
            columns << info.columnText(2).toLower();
        if (columns.size() >= 2 && columns[0] == QLatin1String("konu") &&
            columns[1] == QLatin1String("altkonu"))
            return true;
    }
    return false;
}

bool needsUpgrade(int version, bool namesIndex) {
    if (version > currentVersion)
        return false;
    return version < currentVersion || !namesIndex;
}

} // namespace layout

namespace {

// Engine steps per record that building the names index takes (reading and
// sorting), for the progress estimate; measured, about.
constexpr double stepsPerRow = 20;
// The engine reports every this many steps.
constexpr int stepsPerReport = 1000;

BookUpgrade::InTransaction& inTransactionHook() {
    static BookUpgrade::InTransaction hook;
    return hook;
}

} // namespace

struct BookUpgrade::Work {
    QString fileName;
    QByteArray password;
    BookKey key;
    double expectedSteps = 1;
    std::atomic<qint64> reports{0};
    // Set by the owner to stop the work (nothing of it is kept then).
    const std::atomic<bool>* cancel = nullptr;

    ~Work() {
        platform::wipe(password);
        key.clear();
    }

    static int onProgress(void* self) {
        auto* work = static_cast<Work*>(self);
        work->reports.fetch_add(1, std::memory_order_relaxed);
        return work->cancel->load(std::memory_order_relaxed) ? 1 : 0;
    }

    void run(const std::atomic<bool>& stop) {
        cancel = &stop;
        SqliteDb db;
        const int opened = db.open(fileName);
        if (opened != SQLITE_OK)
            throw platform::Error(
                describeEngineError(opened, QString::fromUtf8(sqlite3_errstr(opened))));
        db.keyWith(key, password);
        // The connection keeps what it needs of the password and the key.
        platform::wipe(password);
        key.clear();
        if (db.isReadOnly())
            return;
        sqlite3_busy_timeout(db.handle(), 5000);
        sqlite3_progress_handler(db.handle(), stepsPerReport, &Work::onProgress, this);
        db.exec("PRAGMA synchronous = FULL");
        // The new pages stay in memory until the commit, so that the window's
        // connection can go on reading the book meanwhile.
        db.exec("PRAGMA cache_spill = OFF");
        db.exec("BEGIN IMMEDIATE");
        try {
            int version = 0;
            {
                SqliteStatement query(db, "PRAGMA user_version");
                version = query.step() ? int(query.columnInt64(0)) : 0;
            }
            // Another program may have done it since the book was opened.
            const bool index = layout::hasNamesIndex(db);
            if (!layout::needsUpgrade(version, index)) {
                db.exec("ROLLBACK");
                return;
            }
            if (!index)
                db.exec("CREATE INDEX SarmalkentAdlar ON Sarmalkent (Konu, Altkonu)");
            // The search index's identity and change log, and the page
            // history and deleted pages: each a step of its own that adds
            // only what is missing.
            changelog::add(db);
            if (!history::hasTables(db))
                history::createTables(db);
            db.exec(QByteArray("PRAGMA user_version = " +
                               QByteArray::number(std::max(version, layout::currentVersion)))
                        .constData());
            if (const auto& hook = inTransactionHook())
                hook([this] { return cancel->load(); });
            // A stop asked for after the engine's last step still keeps
            // nothing: the write that asked for it goes first.
            if (*cancel)
                throw platform::Error(QStringLiteral("Kitabın hazırlanması durduruldu."));
            db.exec("COMMIT");
        } catch (...) {
            db.rollbackIfOpen();
            throw;
        }
    }
};

BookUpgrade::BookUpgrade(QObject* parent) : QObject(parent) {}

void BookUpgrade::setInTransactionForTests(InTransaction work) {
    inTransactionHook() = std::move(work);
}

BookUpgrade::~BookUpgrade() {
    m_thread.stop();
}

bool BookUpgrade::stepAside() {
    const bool wasRunning = m_thread.stop();
    m_work.reset();
    return wasRunning;
}

bool BookUpgrade::running() const {
    return m_thread.running();
}

void BookUpgrade::start(const QString& fileName, const QString& password, int rows,
                        const BookKey& key) {
    if (running())
        return;
    m_work = std::make_unique<Work>();
    Work* work = m_work.get();
    work->fileName = fileName;
    work->password = password.toUtf8();
    work->key = key;
    work->expectedSteps = std::max(1.0, rows * stepsPerRow);
    BackgroundWork::Watch watch;
    watch.intervalMs = 100;
    watch.percent = [work] {
        const double steps = double(work->reports.load()) * stepsPerReport;
        return std::min(99, int(100 * steps / work->expectedSteps));
    };
    watch.progress = [this](int percent) { Q_EMIT progress(percent); };
    watch.finished = [this](const QString& error) {
        m_work.reset();
        Q_EMIT finished(error);
    };
    m_thread.start([work](const std::atomic<bool>& stop) { work->run(stop); }, std::move(watch));
}

} // namespace data
