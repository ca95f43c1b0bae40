// The page history's cost: a post of a 20 KB page in a book of 200 pages
// with the history kept and without, and listing the versions of a page
// that has 1,000 (what "Sayfa Geçmişi" reads when it opens) with the
// newest one's bytes.
#include "data/booktable.h"
#include "data/bookwriter.h"
#include "data/pagehistory.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

const QString password = QStringLiteral("Tezgah;Olcum");

QByteArray pageOf(int bytes, int salt) {
    QByteArray text = "{\\rtf1\\ansi ";
    while (text.size() < bytes)
        text += "Sayfa " + QByteArray::number(salt) + " bir yaz akşamı anlatılıyor. ";
    return text + "}";
}

struct Book {
    QTemporaryDir dir;
    data::BookTable table;
    Book() {
        const QString file = dir.filePath("Data.mdb");
        data::BookWriter writer(file, password);
        for (int i = 0; i < 200; ++i)
            writer.addPage(QStringLiteral("Konu %1").arg(i / 10), QStringLiteral("Sayfa %1").arg(i),
                           pageOf(20000, i));
        writer.finish();
        table.setFileName(file);
        table.setPassword(password);
        table.open();
    }
    void post(int salt) {
        table.edit();
        table.setFieldValue(QStringLiteral("Aciklama"), pageOf(20000, salt));
        table.post();
    }
};

void post(benchmark::State& state, bool history) {
    Book book;
    std::unique_ptr<data::history::Recorder> recorder;
    if (history)
        recorder = std::make_unique<data::history::Recorder>(book.table);
    int salt = 0;
    for (auto _ : state)
        book.post(++salt);
}

void BM_Post20KB_WithoutHistory(benchmark::State& state) {
    post(state, false);
}
void BM_Post20KB_WithHistory(benchmark::State& state) {
    post(state, true);
}

void BM_OpenHistoryOf1000Versions(benchmark::State& state) {
    Book book;
    {
        data::history::Recorder recorder(book.table);
        auto& db = book.table.connection();
        // Made quickly: the posts need not reach the disk one by one here.
        db.exec("PRAGMA synchronous = OFF");
        for (int i = 0; i < 1000; ++i)
            book.post(1000 + i); // each differs from the page as made
        db.exec("PRAGMA synchronous = FULL");
    }
    auto& db = book.table.connection();
    const qint64 page = book.table.bookmark();
    for (auto _ : state) {
        const auto versions = data::history::versions(db, page);
        if (versions.size() != 1000)
            state.SkipWithError("not 1,000 versions");
        benchmark::DoNotOptimize(data::history::version(db, versions.first().id).aciklama.bytes);
    }
}

} // namespace

BENCHMARK(BM_Post20KB_WithoutHistory)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_Post20KB_WithHistory)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_OpenHistoryOf1000Versions)->Unit(benchmark::kMillisecond)->Repetitions(5);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
