#include "data/booklayout.h"

#include "data/changelog.h"
#include "data/pagehistory.h"
#include "platform/error.h"
#include "platform/wipe.h"

#include <QStringList>
#include <QTimer>

#include <atomic>
#include <exception>
#include <thread>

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
    std::atomic<bool> cancel{false};
    std::atomic<bool> done{false};
    QString error; // written by the thread before done is set
    std::thread thread;
    QTimer* timer = nullptr;

    ~Work() {
        platform::wipe(password);
        key.clear();
    }

    static int onProgress(void* self) {
        auto* work = static_cast<Work*>(self);
        work->reports.fetch_add(1, std::memory_order_relaxed);
        return work->cancel.load(std::memory_order_relaxed) ? 1 : 0;
    }

    void run() {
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
                hook([this] { return cancel.load(); });
            // A stop asked for after the engine's last step still keeps
            // nothing: the write that asked for it goes first.
            if (cancel)
                throw platform::Error(QStringLiteral("Kitabın hazırlanması durduruldu."));
            db.exec("COMMIT");
        } catch (...) {
            if (!sqlite3_get_autocommit(db.handle()))
                sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }
};

BookUpgrade::BookUpgrade(QObject* parent) : QObject(parent) {}

void BookUpgrade::setInTransactionForTests(InTransaction work) {
    inTransactionHook() = std::move(work);
}

BookUpgrade::~BookUpgrade() {
    if (!m_work)
        return;
    m_work->cancel = true;
    if (m_work->thread.joinable())
        m_work->thread.join();
}

bool BookUpgrade::stepAside() {
    if (!running())
        return false;
    m_work->cancel = true;
    m_work->thread.join();
    m_work->timer->deleteLater();
    m_work.reset();
    return true;
}

bool BookUpgrade::running() const {
    return m_work && m_work->thread.joinable();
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
    m_lastPercent = -1;
    work->thread = std::thread([work] {
        try {
            work->run();
        } catch (const platform::Error& error) {
            work->error = error.text();
        } catch (const std::exception& error) {
            work->error = QString::fromLocal8Bit(error.what());
        }
        work->done = true;
    });
    work->timer = new QTimer(this);
    work->timer->setInterval(100);
    connect(work->timer, &QTimer::timeout, this, &BookUpgrade::poll);
    work->timer->start();
}

void BookUpgrade::poll() {
    if (!m_work)
        return;
    Work& work = *m_work;
    if (work.done) {
        work.thread.join();
        work.timer->deleteLater();
        const QString error = work.error;
        m_work.reset();
        Q_EMIT finished(error);
        return;
    }
    const double steps = double(work.reports.load()) * stepsPerReport;
    const int percent = std::min(99, int(100 * steps / work.expectedSteps));
    if (percent == m_lastPercent)
        return;
    m_lastPercent = percent;
    Q_EMIT progress(percent);
}

} // namespace data
