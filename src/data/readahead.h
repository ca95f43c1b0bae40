#pragma once

namespace data {

class SqliteDb;

// The book file's reads, while a ReadAhead is alive on a connection, come
// from a window of the file read 64 KB at a time instead of one system
// call per 1 KB page, as long as each read goes on where the one before
// ended; scattered reads go to the file one by one. Reading every name of a big book touches tens
// of thousands of pages that lie one after another in the file, and on some machines the system
// call costs more than deciphering the page.
//
// The window is dropped whenever the connection takes or gives up a lock,
// writes, or changes the file, so that nothing read before another program
// could have changed the file is served again; only reads inside one read
// transaction are served from it.
class ReadAhead {
public:
    explicit ReadAhead(SqliteDb& db);
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The name of the engine's file layer that does this; connections must
    // be opened with it for ReadAhead to take effect (they behave as with
    // the default layer otherwise).
    static const char* vfsName();

    // The file-control code that turns the window of one of the layer's
    // files on (an int argument of 1) or off (0), for tests that drive the
    // layer's files directly.
    static int fileControlForTests();

private:
    SqliteDb& m_db;
};

} // namespace data
