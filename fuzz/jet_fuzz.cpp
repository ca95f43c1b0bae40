// libFuzzer target: the old-book (Jet 4) reader on any bytes, the way the
// conversion reads a book: the header and its password, the table list, then
// every row of the book's table with its two names and its page.
#include "import/jetheader.h"
#include "import/jetreader.h"
#include "import/pagebytes.h"
#include "platform/error.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// libmdb reads a file by name: each input goes to one file of our own,
// rewritten in place.
const QString& inputFile() {
    static const QString name = [] {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/jet_fuzz-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0)
            std::abort();
        ::close(fd);
        return QString::fromLocal8Bit(pattern.c_str());
    }();
    return name;
}

void writeInput(const uint8_t* data, size_t size) {
    const QByteArray path = inputFile().toLocal8Bit();
    FILE* file = std::fopen(path.constData(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
}

void readBook(const QString& fileName) {
    const import::JetHeader header = import::readJetHeader(fileName);
    (void)header;
    import::JetReader reader(fileName);
    for (const QString& table : reader.tableNames())
        reader.recordedRowCount(table);
    reader.readRows(QStringLiteral("Sarmalkent"),
                    {QStringLiteral("Konu"), QStringLiteral("Altkonu")}, QStringLiteral("Aciklama"),
                    [](const import::JetRow& row) {
                        import::pageBytes(row.page);
                        return true;
                    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // libmdb reads every page of a big file: keep the inputs to a few pages.
    if (size > 16 * 4096)
        return 0;
    writeInput(data, size);
    try {
        readBook(inputFile());
    } catch (const platform::Error&) {
        // A refused file is the expected end for most inputs.
    }
    return 0;
}
