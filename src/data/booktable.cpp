#include "data/booktable.h"

#include "data/booklayout.h"
#include "data/bookwriter.h"
#include "data/datasource.h"
#include "data/readahead.h"
#include "platform/error.h"
#include "platform/wipe.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <iterator>
#include <mutex>
#include <thread>

#include <sqlcipher/sqlite3.h>

namespace data {

namespace {

const char* const fieldNames[] = {"Konu", "Altkonu", "Aciklama"};

QString displayPath(const QString& fileName) {
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

// A page's RTF never holds a zero byte outside the raw data of a \bin
// control word. Zeros elsewhere are a piece of the file that the engine
// gave back as zeros: a page of zeros where the row's last piece should be,
// or a piece whose seal failed.
bool holdsStrayZeros(const SqliteValue& value) {
    if (value.type != SqliteValue::Text && value.type != SqliteValue::Blob)
        return false;
    const char* p = value.bytes.constData();
    const char* const end = p + value.bytes.size();
    // Most pages hold no zero at all: found at memchr's speed.
    if (!std::memchr(p, 0, size_t(end - p)))
        return false;
    while (p < end) {
        if (*p == 0)
            return true;
        if (*p != '\\' || end - p < 5 || std::memcmp(p + 1, "bin", 3) != 0 ||
            !std::isdigit(static_cast<unsigned char>(p[4]))) {
            ++p;
            continue;
        }
        p += 4;
        qint64 length = 0;
        while (p < end && std::isdigit(static_cast<unsigned char>(*p)) && length < end - p)
            length = length * 10 + (*p++ - '0');
        while (p < end && std::isdigit(static_cast<unsigned char>(*p)))
            ++p;
        if (p < end && *p == ' ')
            ++p;
        p += std::min<qint64>(length, end - p);
    }
    return false;
}

// Rows as the engine gives them: rowids and the UTF-8 bytes of both names.
struct RawNames {
    static constexpr size_t BatchRows = 4096;
    std::vector<qint64> rowids;
    // For each row: where its topic and subtopic start in bytes and their
    // lengths, -1 for a null name.
    std::vector<qsizetype> spans;
    QByteArray bytes;

    void add(qint64 rowid, QByteArrayView topic, QByteArrayView subtopic) {
        rowids.push_back(rowid);
        append(topic);
        append(subtopic);
    }
    QByteArrayView topic(size_t row) const { return name(4 * row); }
    QByteArrayView subtopic(size_t row) const { return name(4 * row + 2); }

private:
    void append(QByteArrayView name) {
        spans.push_back(bytes.size());
        spans.push_back(name.isNull() ? -1 : name.size());
        bytes.append(name);
    }
    QByteArrayView name(size_t at) const {
        if (spans[at + 1] < 0)
            return QByteArrayView();
        // Never a null view for a name that is there, even when empty.
        return QByteArrayView(bytes.constData() + spans[at], spans[at + 1]);
    }
};

// Batches of rows handed from the thread that reads them to the one that
// makes their names.
class NameBatches {
public:
    void push(RawNames&& batch) {
        {
            std::lock_guard lock(m_mutex);
            if (m_abandoned)
                return;
            m_batches.push_back(std::move(batch));
        }
        m_ready.notify_one();
    }
    // No more batches come.
    void finish() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_ready.notify_one();
    }
    // The maker gave up: further batches are dropped.
    void abandon() {
        std::lock_guard lock(m_mutex);
        m_abandoned = true;
        m_batches.clear();
    }
    // Waits for the next batch; false once all were taken.
    bool pop(RawNames& batch) {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_batches.empty() || m_finished; });
        if (m_batches.empty())
            return false;
        batch = std::move(m_batches.front());
        m_batches.pop_front();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<RawNames> m_batches;
    bool m_finished = false;
    bool m_abandoned = false;
};

// Books of about this many pages without an index of the names are read
// in two halves at once: reading a page's names without an index takes some
// microseconds, the second connection's key derivation some tens of
// milliseconds.
qint64 splitFrom = 50000;

// Room for the names of all pages, so that reading a big book does not
// copy them over and over; returns the number of pages it expects. The
// highest rowid is found at once and is the count in most books; room that
// is reserved but never used costs no memory. A book where rows were
// deleted gets a little too much room.
template <typename Records>
qint64 reserveForNames(SqliteDb& db, const QString& fileName, Records& records) {
    SqliteStatement highest(db, "SELECT max(rowid) FROM Sarmalkent");
    if (!highest.step())
        return 0;
    // Each page takes some bytes in the file, which bounds the count when
    // the rowids have gaps.
    const qint64 bound = QFileInfo(fileName).size() / 16;
    const qint64 estimate = std::min(highest.columnInt64(0), bound);
    if (estimate > 0)
        records.reserve(size_t(estimate));
    return estimate;
}

// The names come in the index's order (by topic and subtopic); the table
// keeps them in rowid order. Rowids are mostly dense (1 to n, with the
// gaps of removed pages), so each record's place is found through a table
// over the rowids' range and the records are moved there in place, in two
// passes, instead of a comparison sort of the whole records. Sparse
// rowids are sorted as before.
template <typename Records> void putInRowidOrder(Records& records) {
    const auto byRowid = [](const auto& a, const auto& b) { return a.rowid < b.rowid; };
    if (std::is_sorted(records.begin(), records.end(), byRowid))
        return;
    const auto [low, high] = std::minmax_element(records.begin(), records.end(), byRowid);
    const quint64 range = quint64(high->rowid) - quint64(low->rowid) + 1;
    const qint64 first = low->rowid;
    if (range > 4 * quint64(records.size()) + 1024 || records.size() > size_t(INT32_MAX)) {
        std::sort(records.begin(), records.end(), byRowid);
        return;
    }
    std::vector<int32_t> at(size_t(range), -1); // rowid - first -> index in records
    for (size_t i = 0; i < records.size(); ++i) {
        int32_t& slot = at[size_t(records[i].rowid - first)];
        if (slot != -1) { // not a rowid table after all: keep every record
            std::sort(records.begin(), records.end(), byRowid);
            return;
        }
        slot = int32_t(i);
    }
    std::vector<int32_t> target(records.size()); // index in records -> its place
    int32_t place = 0;
    for (const int32_t index : at)
        if (index != -1)
            target[size_t(index)] = place++;
    for (size_t i = 0; i < records.size(); ++i) {
        while (size_t(target[i]) != i) {
            const size_t to = size_t(target[i]);
            std::swap(records[i], records[to]);
            std::swap(target[i], target[to]);
        }
    }
}

} // namespace

// What reading a book yields besides its connection.
struct BookTable::OpenResult {
    Records records;
    int layoutVersion = 0;
    bool hasNamesIndex = false;
};

// An opening under way on a worker thread.
struct BookTable::Opening {
    QString fileName;
    QByteArray password;
    SqliteDb db;
    OpenResult result;
    std::exception_ptr error;
    std::thread thread;
    ~Opening() {
        if (thread.joinable())
            thread.join();
        platform::wipe(password);
    }
};

BookTable::BookTable(QObject* parent) : QObject(parent) {}

BookTable::~BookTable() {
    if (m_opening && m_opening->thread.joinable())
        m_opening->thread.join();
    for (DataSource* source : std::as_const(m_sources))
        source->m_table = nullptr;
    platform::wipe(m_password);
}

void BookTable::setPassword(const QString& password) {
    platform::wipe(m_password);
    m_password = password;
}

void BookTable::attach(DataSource* source) {
    m_sources.append(source);
}

void BookTable::detach(DataSource* source) {
    m_sources.removeAll(source);
}

QString BookTable::describeOpenFailure(const QString& fileName, const SqliteDb& db, int code) {
    const QString path = displayPath(fileName);
    if (code != SQLITE_NOTADB)
        return QStringLiteral("Kitap dosyası açılamadı: %1 (%2)").arg(path, db.lastError());
    // A wrong password and a file of another kind look the same to the cipher.
    // An encrypted book is made of whole pages; most other files are not.
    const qint64 size = QFileInfo(fileName).size();
    if (size < 1024 || size % 512 != 0)
        return QStringLiteral("%1 bir kitap dosyası değil.").arg(path);
    return QStringLiteral("Kitap dosyası açılamadı: veritabanı şifresi yanlış ya da eksik, ya da "
                          "dosya bir kitap dosyası değil (%1).")
        .arg(path);
}

// Opens the file, checks that it is a book and reads all names. Touches no
// member, so that it can run on a worker thread.
void BookTable::readBook(const QString& fileName, const QByteArray& password, SqliteDb& db,
                         OpenResult& result) {
    const QString path = displayPath(fileName);
    if (!QFileInfo(fileName).isFile())
        throw platform::Error(QStringLiteral("Kitap dosyası bulunamadı: %1").arg(path));
    // The engine takes an empty file for an empty database; it is no book.
    if (QFileInfo(fileName).size() == 0)
        throw platform::Error(QStringLiteral("%1 bir kitap dosyası değil.").arg(path));
    const int rc = db.open(fileName);
    if (rc != SQLITE_OK)
        throw platform::Error(QStringLiteral("Kitap dosyası açılamadı: %1").arg(path));
    try {
        db.key(password);
        sqlite3_busy_timeout(db.handle(), 5000);
        try {
            SqliteStatement probe(db, "SELECT count(*) FROM sqlite_master");
            probe.step();
        } catch (const platform::Error&) {
            throw platform::Error(describeOpenFailure(fileName, db, db.lastErrorCode()));
        }
        {
            SqliteStatement table(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                      "name = 'Sarmalkent' COLLATE NOCASE");
            if (!table.step())
                throw platform::Error(
                    QStringLiteral("%1 dosyasında \"Sarmalkent\" tablosu yok.").arg(path));
        }
        {
            QStringList columns;
            SqliteStatement info(db, "PRAGMA table_info(Sarmalkent)");
            while (info.step())
                columns << info.columnText(1).toLower();
            for (const char* name : fieldNames)
                if (!columns.contains(QString::fromLatin1(name).toLower()))
                    throw platform::Error(
                        QStringLiteral(
                            "%1 dosyasındaki \"Sarmalkent\" tablosunda \"%2\" sütunu yok.")
                            .arg(path, QString::fromLatin1(name)));
        }
        {
            SqliteStatement version(db, "PRAGMA user_version");
            result.layoutVersion = version.step() ? int(version.columnInt64(0)) : 0;
            result.hasNamesIndex = layout::hasNamesIndex(db);
        }
        // A post that returned must be on disk, whatever happens next.
        db.exec("PRAGMA synchronous = FULL");
        // What a post or a delete replaces is overwritten with zeros in the
        // file (old names and text in freed pages and in the free space of
        // the pages kept), whatever the engine was built to do by default.
        db.exec("PRAGMA secure_delete = ON");
        Records& records = result.records;
        records.clear();
        const qint64 expected = reserveForNames(db, fileName, records);
        if (!result.hasNamesIndex && expected >= splitFrom) {
            readNamesInTwo(fileName, password, db, records);
        } else {
            // No ORDER BY: the engine may then read the names from a covering
            // index (books made by our tools have one), which is many times
            // smaller than the pages; the records are put in rowid order here.
            SqliteStatement rows(db, "SELECT rowid, Konu, Altkonu FROM Sarmalkent");
            readNames(rows, records);
        }
        putInRowidOrder(records);
    } catch (...) {
        db.close();
        result.records.clear();
        throw;
    }
}

void BookTable::readNames(SqliteStatement& rows, Records& records) {
    // Stepping through the rows (the engine, deciphering pages) and making
    // the names (decoding, allocating) take about as long each: a second
    // thread makes the names of one batch of rows while this one reads the
    // next. The pages come one after another in the file: they are read
    // from it in windows of many pages.
    const ReadAhead ahead(rows.db());
    NameBatches batches;
    std::exception_ptr makeError;
    std::thread maker([&] {
        try {
            // Pages of one topic mostly come one after another: such a
            // page's topic shares the characters of the one before, which
            // saves an allocation and its memory for most pages of a big book.
            QByteArray lastTopic;
            QString topic;
            RawNames batch;
            while (batches.pop(batch)) {
                for (size_t i = 0; i < batch.rowids.size(); ++i) {
                    const QByteArrayView topicBytes = batch.topic(i);
                    if (topic.isNull() || topicBytes.isNull() || topicBytes != lastTopic) {
                        lastTopic = topicBytes.toByteArray();
                        topic = QString::fromUtf8(topicBytes);
                    }
                    records.push_back(
                        {batch.rowids[i], topic, QString::fromUtf8(batch.subtopic(i))});
                }
            }
        } catch (...) {
            makeError = std::current_exception();
            batches.abandon();
        }
    });
    try {
        RawNames batch;
        while (rows.step()) {
            batch.add(rows.columnInt64(0), rows.columnUtf8(1), rows.columnUtf8(2));
            if (batch.rowids.size() == RawNames::BatchRows) {
                batches.push(std::move(batch));
                batch = RawNames();
            }
        }
        batches.push(std::move(batch));
    } catch (...) {
        batches.finish();
        maker.join();
        throw;
    }
    batches.finish();
    maker.join();
    if (makeError)
        std::rethrow_exception(makeError);
}

void BookTable::readNamesInTwo(const QString& fileName, const QByteArray& password, SqliteDb& db,
                               Records& records) {
    // Without an index of the names, every page of the table is read and
    // deciphered. A second connection reads the upper half of the rowids
    // on another processor meanwhile, with the key the first one derived.
    const auto rowidEnd = [&db](const char* sql) {
        SqliteStatement query(db, sql);
        return query.step() ? query.columnInt64(0) : 0;
    };
    const qint64 low = rowidEnd("SELECT min(rowid) FROM Sarmalkent");
    const qint64 high = rowidEnd("SELECT max(rowid) FROM Sarmalkent");
    const qint64 middle = low + (high - low) / 2;
    const char* const upperSql = "SELECT rowid, Konu, Altkonu FROM Sarmalkent WHERE rowid > ?";

    Records upper;
    std::exception_ptr upperError;
    std::thread second([&] {
        try {
            SqliteDb other;
            if (other.open(fileName) != SQLITE_OK)
                throw platform::Error(other.lastError());
            other.keyLike(db, password);
            sqlite3_busy_timeout(other.handle(), 5000);
            SqliteStatement rows(other, upperSql);
            rows.bind(1, QVariant(middle));
            readNames(rows, upper);
        } catch (...) {
            upperError = std::current_exception();
        }
    });
    try {
        SqliteStatement rows(db, "SELECT rowid, Konu, Altkonu FROM Sarmalkent WHERE rowid <= ?");
        rows.bind(1, QVariant(middle));
        readNames(rows, records);
    } catch (...) {
        second.join();
        throw;
    }
    second.join();
    if (upperError) {
        // The second connection could not read (the file locked for a
        // moment, say): this one reads the upper half as well.
        upper.clear();
        SqliteStatement rows(db, upperSql);
        rows.bind(1, QVariant(middle));
        readNames(rows, upper);
    }
    records.insert(records.end(), std::make_move_iterator(upper.begin()),
                   std::make_move_iterator(upper.end()));
}

qint64 BookTable::splitReadFrom() {
    return splitFrom;
}

void BookTable::setSplitReadFrom(qint64 pages) {
    splitFrom = pages;
}

std::unique_ptr<BookTable::Opening> BookTable::startOpening(const QString& fileName,
                                                            const QByteArray& password) {
    auto opening = std::make_unique<Opening>();
    opening->fileName = fileName;
    opening->password = password;
    Opening* work = opening.get();
    work->thread = std::thread([work] {
        try {
            readBook(work->fileName, work->password, work->db, work->result);
        } catch (...) {
            work->error = std::current_exception();
        }
    });
    return opening;
}

std::unique_ptr<BookTable::Opening>& BookTable::earlyOpening() {
    static std::unique_ptr<Opening> early;
    return early;
}

void BookTable::openEarly(const QString& fileName, const QString& password) {
    dropEarly();
    QByteArray utf8 = password.toUtf8();
    earlyOpening() = startOpening(fileName, utf8);
    platform::wipe(utf8);
}

void BookTable::dropEarly() {
    earlyOpening().reset();
}

void BookTable::openInBackground() {
    if (active() || m_opening)
        return;
    QByteArray password = m_password.toUtf8();
    const auto wipePassword = qScopeGuard([&] { platform::wipe(password); });
    std::unique_ptr<Opening>& early = earlyOpening();
    if (early && early->fileName == m_fileName && early->password == password) {
        m_opening = std::move(early);
        return;
    }
    dropEarly();
    m_opening = startOpening(m_fileName, password);
}

void BookTable::open() {
    if (active())
        return;
    std::unique_ptr<Opening> opening = std::move(m_opening);
    QByteArray password = m_password.toUtf8();
    const auto wipePassword = qScopeGuard([&] { platform::wipe(password); });
    if (opening) {
        opening->thread.join();
        if (opening->fileName != m_fileName || opening->password != password)
            opening.reset();
    }
    if (!opening) {
        opening = std::make_unique<Opening>();
        try {
            readBook(m_fileName, password, opening->db, opening->result);
        } catch (...) {
            opening->error = std::current_exception();
        }
    }
    if (opening->error)
        std::rethrow_exception(opening->error);
    m_db.takeOver(opening->db);
    m_records = std::move(opening->result.records);
    m_sortedByRowid = true;
    m_layoutVersion = opening->result.layoutVersion;
    m_hasNamesIndex = opening->result.hasNamesIndex;
    m_readOnly = m_db.isReadOnly();
    m_indexValid = false;
    m_state = TableState::Browse;
    m_modified = false;
    m_current = m_records.empty() ? -1 : 0;
    m_eof = m_records.empty();
    m_loaded = false;
    m_originalRowid = 0;
    notifyStateChanged();
    notifyRecordChanged();
    if (!m_records.empty())
        Q_EMIT afterScroll();
}

void BookTable::close() {
    if (!active())
        return;
    m_db.close();
    m_records.clear();
    m_indexByRowid.clear();
    m_indexValid = false;
    m_state = TableState::Closed;
    m_current = -1;
    m_eof = true;
    m_modified = false;
    m_loaded = false;
    m_originalRowid = 0;
    for (auto& v : m_original)
        v = SqliteValue();
    for (auto& v : m_buffer)
        v = QVariant();
    notifyStateChanged();
    notifyRecordChanged();
}

bool BookTable::canModify() const {
    return active() && !m_readOnly;
}

void BookTable::checkActive() const {
    if (!active())
        throw platform::Error(QStringLiteral("Kitap açık değil; bu işlem yapılamaz."));
}

void BookTable::requireWritable() const {
    if (m_readOnly)
        throw platform::Error(QStringLiteral("Kitap dosyası salt okunur; değişiklik yapılamaz."));
}

void BookTable::checkBrowseMode() {
    checkActive();
    if (!isEditing())
        return;
    updateRecord();
    if (m_modified)
        post();
    else
        cancel();
}

void BookTable::updateRecord() {
    const auto sources = m_sources;
    for (DataSource* source : sources)
        source->updateData();
}

Bookmark BookTable::find(const QString& konu, const QString& altkonu) const {
    for (const Entry& entry : m_records)
        if (entry.konu == konu && entry.altkonu == altkonu)
            return entry.rowid;
    return 0;
}

int BookTable::recNo() const {
    if (m_state == TableState::Insert || m_current < 0)
        return -1;
    return m_current + 1;
}

Bookmark BookTable::bookmark() const {
    if (m_state == TableState::Insert || m_current < 0)
        return 0;
    return m_records[size_t(m_current)].rowid;
}

int BookTable::indexOf(Bookmark bookmark) {
    if (m_sortedByRowid) {
        const auto it = std::lower_bound(
            m_records.begin(), m_records.end(), bookmark,
            [](const Entry& entry, Bookmark rowid) { return entry.rowid < rowid; });
        return it != m_records.end() && it->rowid == bookmark ? int(it - m_records.begin()) : -1;
    }
    if (!m_indexValid) {
        m_indexByRowid.clear();
        m_indexByRowid.reserve(int(m_records.size()));
        for (size_t i = 0; i < m_records.size(); ++i)
            m_indexByRowid.insert(m_records[i].rowid, int(i));
        m_indexValid = true;
    }
    return m_indexByRowid.value(bookmark, -1);
}

void BookTable::moveTo(int index) {
    m_current = index;
    m_eof = false;
    m_loaded = false;
    notifyRecordChanged();
    Q_EMIT afterScroll();
}

void BookTable::first() {
    checkBrowseMode();
    if (m_records.empty()) {
        m_eof = true;
        return;
    }
    moveTo(0);
}

void BookTable::walkNames(
    const std::function<void(const QString&, const QString&, Bookmark)>& visit) {
    checkBrowseMode();
    if (m_records.empty()) {
        m_eof = true;
        return;
    }
    // The visitor may not change the table; indexes stay valid.
    for (const Entry& entry : m_records)
        visit(entry.konu, entry.altkonu, entry.rowid);
    moveTo(int(m_records.size()) - 1);
    m_eof = true;
}

void BookTable::next() {
    checkBrowseMode();
    if (m_current + 1 >= int(m_records.size())) {
        m_eof = true;
        return;
    }
    moveTo(m_current + 1);
}

void BookTable::gotoBookmark(Bookmark bookmark) {
    checkBrowseMode();
    const int index = indexOf(bookmark);
    if (index < 0)
        throw platform::Error(QStringLiteral("Kayıt bulunamadı."));
    moveTo(index);
}

// Changes by other connections (other programs) since the connection
// opened; our own posts leave it as it is.
qint64 BookTable::dataVersion() const {
    auto& db = const_cast<SqliteDb&>(m_db);
    SqliteStatement version(db, "PRAGMA data_version");
    return version.step() ? version.columnInt64(0) : -1;
}

void BookTable::ensureLoaded() const {
    if (m_loaded || m_state == TableState::Insert || m_current < 0)
        return;
    const Entry& entry = m_records[size_t(m_current)];
    auto& db = const_cast<SqliteDb&>(m_db);
    // Taken before the record: a change in between counts as one after it.
    const qint64 version = dataVersion();
    // The record read last (the page just stored or left, say), and nobody
    // else wrote since: it is as read, and a page of megabytes is not read
    // and decrypted again.
    if (entry.rowid != m_originalRowid || version < 0 || version != m_originalVersion) {
        // Until the row is read whole and sound, nothing of it counts as read:
        // a failed read is tried again next time, and never shown.
        m_originalRowid = 0;
        SqliteStatement row(db, "SELECT Konu, Altkonu, Aciklama FROM Sarmalkent WHERE rowid = ?");
        row.bind(1, entry.rowid);
        bool found = false;
        try {
            found = row.step();
        } catch (const platform::Error& error) {
            throw platform::Error(unreadablePage(entry, error.text()));
        }
        if (found) {
            const SqliteValue page = row.columnStored(Aciklama);
            if (holdsStrayZeros(page))
                throw platform::Error(unreadablePage(
                    entry, damagedBookText(QStringLiteral("sayfanın içinde boş bölüm var"))));
            for (int f = 0; f < FieldCount; ++f)
                m_original[f] = f == Aciklama ? page : row.columnStored(f);
            m_originalVersion = version;
            m_originalRowid = entry.rowid;
        } else {
            // Removed by another program: show what we knew; a post or delete
            // will report the conflict.
            m_original[Konu] = SqliteValue::of(entry.konu);
            m_original[Altkonu] = SqliteValue::of(entry.altkonu);
            m_original[Aciklama] = SqliteValue();
            m_originalVersion = version;
        }
    }
    for (int f = 0; f < FieldCount; ++f)
        m_buffer[f] = shown(f, m_original[f]);
    m_loaded = true;
}

// The error for a page that could not be read: which page, and why.
QString BookTable::unreadablePage(const Entry& entry, const QString& why) {
    return QStringLiteral("\"%1 / %2\" sayfası okunamadı: %3").arg(entry.konu, entry.altkonu, why);
}

// A page reaches the editor as the bytes stored, also when it was stored as
// TEXT: the RTF reader works on bytes, and a page of another tool may hold
// bytes that are not UTF-8 (Windows code page text).
QVariant BookTable::shown(int field, const SqliteValue& value) {
    if (field == Aciklama && value.type == SqliteValue::Text)
        return QVariant(value.bytes);
    return value.toVariant();
}

int BookTable::fieldIndex(const QString& name) {
    for (int f = 0; f < FieldCount; ++f)
        if (name.compare(QLatin1String(fieldNames[f]), Qt::CaseInsensitive) == 0)
            return f;
    throw platform::Error(QStringLiteral("%1: alan bulunamadı.").arg(name));
}

QVariant BookTable::fieldValue(const QString& name) const {
    const int f = fieldIndex(name);
    if (!active() || (m_current < 0 && m_state != TableState::Insert))
        return QVariant();
    if (m_state != TableState::Insert && !m_loaded) {
        // Names are known without touching the page.
        if (f == Konu)
            return m_records[size_t(m_current)].konu;
        if (f == Altkonu)
            return m_records[size_t(m_current)].altkonu;
        ensureLoaded();
    }
    return m_buffer[f];
}

void BookTable::setFieldValue(const QString& name, const QVariant& value) {
    const int f = fieldIndex(name);
    if (!isEditing())
        throw platform::Error(QStringLiteral("Kayıt düzenleme ya da ekleme durumunda değil."));
    m_buffer[f] = value;
    m_modified = true;
    notifyFieldChanged(f);
}

void BookTable::edit() {
    checkActive();
    if (isEditing())
        return;
    if (m_records.empty()) {
        insert();
        return;
    }
    requireWritable();
    ensureLoaded();
    Q_EMIT beforeEdit();
    m_state = TableState::Edit;
    m_modified = false;
    notifyStateChanged();
}

void BookTable::insert() {
    checkActive();
    requireWritable();
    checkBrowseMode();
    m_state = TableState::Insert;
    for (auto& v : m_buffer)
        v = QVariant();
    m_modified = false;
    notifyStateChanged();
    notifyRecordChanged();
    Q_EMIT afterInsert();
    Q_EMIT afterScroll();
}

void BookTable::raiseConflict() const {
    throw ConflictError(
        QStringLiteral("Bu sayfa, okunduktan sonra başka bir program tarafından değiştirilmiş ya "
                       "da silinmiş. Hiçbir şeyin üzerine yazılmadı; sayfayı yeniden açıp "
                       "değişiklikleri tekrar yapın."));
}

// A name longer than the limit is refused when it was typed; one that the
// book already holds (this page's own, or a topic of other pages that a new
// subtopic joins) is kept as it is.
void BookTable::checkNameLengths(const QString& konu, const QString& altkonu) const {
    const bool inserting = m_state == TableState::Insert;
    const auto known = [&](int field, const QString& name) {
        if (name.size() <= NameLimit)
            return true;
        if (!inserting && m_original[field].toVariant().toString() == name)
            return true;
        if (field != Konu)
            return false;
        return std::any_of(m_records.begin(), m_records.end(),
                           [&](const Entry& entry) { return entry.konu == name; });
    };
    if (!known(Konu, konu) || !known(Altkonu, altkonu))
        throw platform::Error(
            QStringLiteral("Konu ve alt konu adları en çok %1 karakter olabilir.").arg(NameLimit));
}

void BookTable::post() {
    checkActive();
    if (!isEditing())
        return;
    updateRecord();
    const QString konu = m_buffer[Konu].toString();
    const QString altkonu = m_buffer[Altkonu].toString();
    checkNameLengths(konu, altkonu);
    const QVariant aciklama =
        m_buffer[Aciklama].isNull() ? QVariant() : QVariant(m_buffer[Aciklama].toByteArray());
    SqliteValue stored[FieldCount] = {SqliteValue::of(konu), SqliteValue::of(altkonu),
                                      SqliteValue::of(aciklama)};
    if (m_state == TableState::Edit) {
        // A field left as it was read is written back exactly as stored, so
        // that a name or page in another encoding is not re-encoded.
        for (int f = 0; f < FieldCount; ++f)
            if (m_buffer[f] == shown(f, m_original[f]))
                stored[f] = m_original[f];
    }
    Q_EMIT beforeWrite();
    // One transaction: nobody else can write between the count of their
    // changes and the write.
    m_db.exec("BEGIN IMMEDIATE");
    qint64 version = -1;
    qint64 inserted = 0;
    try {
        version = dataVersion();
        if (m_state == TableState::Insert) {
            SqliteStatement insert(
                m_db, "INSERT INTO Sarmalkent (Konu, Altkonu, Aciklama) VALUES (?, ?, ?)");
            for (int f = 0; f < FieldCount; ++f)
                insert.bind(1 + f, stored[f]);
            insert.step();
            inserted = m_db.lastInsertRowId();
            notifyWrite(WriteKind::Insert, inserted, nullptr, stored);
        } else {
            // Nobody else wrote to the file since the record was read: it is
            // as read, and its text (megabytes, maybe) need not be compared.
            // Otherwise the row must still hold exactly what was read: same
            // storage classes, same bytes.
            const bool unchanged = version >= 0 && version == m_originalVersion;
            SqliteStatement update(m_db, unchanged
                                             ? "UPDATE Sarmalkent SET Konu = ?, Altkonu = ?, "
                                               "Aciklama = ? WHERE rowid = ? AND Konu IS ? AND "
                                               "Altkonu IS ?"
                                             : "UPDATE Sarmalkent SET Konu = ?, Altkonu = ?, "
                                               "Aciklama = ? WHERE rowid = ? AND Konu IS ? AND "
                                               "Altkonu IS ? AND Aciklama IS ?");
            for (int f = 0; f < FieldCount; ++f)
                update.bind(1 + f, stored[f]);
            update.bind(4, m_records[size_t(m_current)].rowid);
            for (int f = 0; f < (unchanged ? int(Aciklama) : int(FieldCount)); ++f)
                update.bind(5 + f, m_original[f]);
            update.step();
            if (m_db.changes() != 1)
                raiseConflict();
            notifyWrite(WriteKind::Update, m_records[size_t(m_current)].rowid, m_original, stored);
        }
        m_db.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    if (m_state == TableState::Insert) {
        if (!m_records.empty() && m_records.back().rowid >= inserted)
            m_sortedByRowid = false;
        m_records.push_back({inserted, konu, altkonu});
        m_indexValid = false;
        m_current = int(m_records.size()) - 1;
    } else {
        Entry& entry = m_records[size_t(m_current)];
        entry.konu = konu;
        entry.altkonu = altkonu;
    }
    // What was written is what the file holds as of the count taken above.
    m_originalVersion = version;
    m_originalRowid = m_records[size_t(m_current)].rowid;
    for (int f = 0; f < FieldCount; ++f) {
        m_original[f] = stored[f];
        m_buffer[f] = shown(f, m_original[f]);
    }
    m_loaded = true;
    m_eof = false;
    m_state = TableState::Browse;
    m_modified = false;
    notifyStateChanged();
    notifyRecordChanged();
    Q_EMIT afterPost();
}

void BookTable::renameTopic(const QString& from, const QString& to) {
    checkActive();
    requireWritable();
    checkBrowseMode();
    if (from == to)
        return;
    const auto hasTopic = [this](const QString& konu) {
        return std::any_of(m_records.begin(), m_records.end(),
                           [&](const Entry& entry) { return entry.konu == konu; });
    };
    if (to.size() > NameLimit && !hasTopic(to))
        throw platform::Error(
            QStringLiteral("Konu ve alt konu adları en çok %1 karakter olabilir.").arg(NameLimit));
    std::vector<size_t> pages;
    for (size_t i = 0; i < m_records.size(); ++i)
        if (m_records[i].konu == from)
            pages.push_back(i);
    if (pages.empty())
        return;
    const SqliteValue newTopic = SqliteValue::of(QVariant(to));
    m_db.exec("BEGIN IMMEDIATE");
    try {
        // Each row must still hold the names it was read with.
        SqliteStatement read(m_db, "SELECT Konu, Altkonu FROM Sarmalkent WHERE rowid = ?");
        SqliteStatement write(m_db, "UPDATE Sarmalkent SET Konu = ? WHERE rowid = ?");
        for (const size_t i : pages) {
            const Entry& entry = m_records[i];
            read.bind(1, QVariant(entry.rowid));
            if (!read.step() || QString::fromUtf8(read.columnUtf8(0)) != entry.konu ||
                QString::fromUtf8(read.columnUtf8(1)) != entry.altkonu)
                raiseConflict();
            read.reset();
            write.bind(1, newTopic);
            write.bind(2, QVariant(entry.rowid));
            write.step();
            write.reset();
        }
        m_db.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    bool currentRenamed = false;
    for (const size_t i : pages) {
        m_records[i].konu = to;
        // The record as last read now holds the new topic: a later post
        // checks the row against it.
        if (m_records[i].rowid == m_originalRowid)
            m_original[Konu] = newTopic;
        currentRenamed = currentRenamed || int(i) == m_current;
    }
    if (currentRenamed && m_loaded) {
        m_buffer[Konu] = shown(Konu, newTopic);
        notifyFieldChanged(Konu);
    }
}

void BookTable::cancel() {
    if (!isEditing())
        return;
    const bool wasInsert = m_state == TableState::Insert;
    m_state = TableState::Browse;
    m_modified = false;
    m_loaded = false;
    notifyStateChanged();
    notifyRecordChanged();
    if (wasInsert && m_current >= 0)
        Q_EMIT afterScroll();
}

void BookTable::checkCanRemove() const {
    checkActive();
    if (m_state == TableState::Insert)
        return;
    if (m_records.empty())
        throw platform::Error(QStringLiteral("Kitapta hiç sayfa yok; silinecek kayıt bulunamadı."));
    requireWritable();
}

void BookTable::remove() {
    checkCanRemove();
    if (m_state == TableState::Insert) {
        cancel();
        return;
    }
    // Pending changes of a page that is about to go are dropped, so that the
    // page is named by what is stored.
    cancel();
    ensureLoaded();
    Q_EMIT beforeDelete();
    Q_EMIT beforeWrite();
    // One transaction with what the write observers keep of the page.
    m_db.exec("BEGIN IMMEDIATE");
    try {
        SqliteStatement del(m_db, "DELETE FROM Sarmalkent WHERE rowid = ? AND Konu IS ? AND "
                                  "Altkonu IS ? AND Aciklama IS ?");
        del.bind(1, m_records[size_t(m_current)].rowid);
        for (int f = 0; f < FieldCount; ++f)
            del.bind(2 + f, m_original[f]);
        del.step();
        if (m_db.changes() != 1)
            raiseConflict();
        notifyWrite(WriteKind::Delete, m_records[size_t(m_current)].rowid, m_original, nullptr);
        m_db.exec("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    m_records.erase(m_records.begin() + m_current);
    m_originalRowid = 0;
    m_indexValid = false;
    if (m_current >= int(m_records.size()))
        m_current = int(m_records.size()) - 1;
    m_eof = m_records.empty();
    m_loaded = false;
    notifyStateChanged();
    notifyRecordChanged();
    Q_EMIT afterDelete();
    Q_EMIT afterScroll();
}

int BookTable::addWriteObserver(WriteObserver observer) {
    m_writeObservers.emplace_back(++m_lastObserver, std::move(observer));
    return m_lastObserver;
}

void BookTable::removeWriteObserver(int id) {
    m_writeObservers.erase(std::remove_if(m_writeObservers.begin(), m_writeObservers.end(),
                                          [id](const auto& o) { return o.first == id; }),
                           m_writeObservers.end());
}

void BookTable::notifyWrite(WriteKind kind, qint64 rowid, const SqliteValue* before,
                            const SqliteValue* after) {
    const auto observers = m_writeObservers;
    for (const auto& observer : observers)
        observer.second(m_db, kind, rowid, before, after);
}

void BookTable::enableControls() {
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    notifyStateChanged();
    notifyRecordChanged();
}

void BookTable::notifyRecordChanged() {
    if (controlsDisabled())
        return;
    const auto sources = m_sources;
    for (DataSource* source : sources)
        source->recordChanged();
}

void BookTable::notifyStateChanged() {
    if (controlsDisabled())
        return;
    const auto sources = m_sources;
    for (DataSource* source : sources)
        source->stateChanged();
}

void BookTable::notifyFieldChanged(int field) {
    if (controlsDisabled())
        return;
    const auto sources = m_sources;
    for (DataSource* source : sources)
        source->fieldChanged(QLatin1String(fieldNames[field]));
}

bool passwordOpensBook(const QString& fileName, const QString& password) {
    const QString path = displayPath(fileName);
    const QFileInfo info(fileName);
    if (!info.isFile())
        throw platform::Error(QStringLiteral("Kitap dosyası bulunamadı: %1").arg(path));
    if (info.size() == 0)
        throw platform::Error(QStringLiteral("%1 bir kitap dosyası değil.").arg(path));
    SqliteDb db;
    if (db.open(fileName) != SQLITE_OK)
        throw platform::Error(QStringLiteral("Kitap dosyası açılamadı: %1").arg(path));
    QByteArray utf8 = password.toUtf8();
    const auto wipePassword = qScopeGuard([&utf8] { platform::wipe(utf8); });
    db.key(utf8);
    sqlite3_busy_timeout(db.handle(), 5000);
    try {
        SqliteStatement probe(db, "SELECT count(*) FROM sqlite_master");
        probe.step();
        return true;
    } catch (const platform::Error&) {
        const int code = db.lastErrorCode();
        // Only an encrypted book (whole pages) can be opened by another
        // password; anything else is reported as it is.
        if (code == SQLITE_NOTADB && info.size() >= 1024 && info.size() % 512 == 0)
            return false;
        throw platform::Error(BookTable::describeOpenFailure(fileName, db, code));
    }
}

void createEmptyBook(const QString& fileName, const QString& password) {
    // The book is written under a temporary name beside the target and takes
    // the name in one rename once it is complete: until then a file of that
    // name (the one the user agreed to replace) stays as it was, and a book
    // that cannot be written leaves nothing behind.
    QTemporaryFile file(fileName + QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw platform::Error(
            QStringLiteral("%1 oluşturulamadı: %2").arg(displayPath(fileName), file.errorString()));
    file.close();
    {
        BookWriter writer(file.fileName(), password, BookWriter::Target::EmptyFile);
        writer.finish();
    }
    // Readable as a book the engine had made itself (the temporary file is
    // its owner's only).
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                        QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(fileName).constData()) != 0)
        throw platform::Error(
            QStringLiteral("%1 oluşturulamadı: %2")
                .arg(displayPath(fileName), QString::fromLocal8Bit(std::strerror(errno))));
    file.setAutoRemove(false);
}

} // namespace data
