// What a draft of a 100 KB page costs, and where.
//
// "snapshot" is the part on the editor's thread: the page written as RTF
// once typing pauses (or the editor loses the focus). "handoff" is the
// rest of the editor thread's share: giving the snapshot to the draft
// writer. "store" is the writer thread's work: encrypting the page and
// writing it to the draft store with a full sync (no keystroke waits for
// it).
#include "data/draftstore.h"
#include "rtf/rtf.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {

const char* const kWords[] = {"Sarmalkent", "kitap", "sayfa", "konu",   "şeker",    "güzel",
                              "ışık",       "çiçek", "yazı",  "1923",   "paragraf", "bir",
                              "bu",         "ile",   "için",  "öğrenci"};

// A page of about 100 KB of RTF: Turkish paragraphs of 300 to 700 characters.
QTextDocument* page() {
    static QTextDocument* document = [] {
        auto* doc = new QTextDocument;
        QString text;
        unsigned seed = 1;
        while (rtf::write(doc).size() < 100 * 1024) {
            const int length = 300 + int(seed % 400);
            QString paragraph;
            while (paragraph.size() < length) {
                seed = seed * 1103515245u + 12345u;
                paragraph += QString::fromUtf8(kWords[(seed >> 16) % std::size(kWords)]) + u' ';
            }
            text += paragraph + u'\n';
            doc->setPlainText(text);
        }
        return doc;
    }();
    return document;
}

data::BookKey key() {
    return data::BookKey::forSalt(QByteArray(data::BookKey::SaltBytes, 's'), "parola")
        .derived("taslak");
}

data::Draft draft() {
    data::Draft d;
    d.page = 1;
    d.konu = QStringLiteral("Giriş");
    d.altkonu = QStringLiteral("Başlarken");
    d.body = rtf::write(page());
    d.base = data::pageDigest(d.konu, d.altkonu, "eski");
    d.saved = QDateTime::currentDateTime();
    return d;
}

void BM_DraftSnapshot(benchmark::State& state) {
    QTextDocument* doc = page();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray rtf = rtf::write(doc);
        bytes = rtf.size();
        benchmark::DoNotOptimize(rtf.constData());
    }
    state.counters["KB"] = double(bytes) / 1024;
}
BENCHMARK(BM_DraftSnapshot)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_DraftHandoff(benchmark::State& state) {
    QTemporaryDir dir;
    data::DraftWriter writer;
    writer.open(dir.filePath("taslak.db"), key());
    const data::Draft d = draft();
    for (auto _ : state) {
        writer.write(d);
        state.PauseTiming();
        writer.flush();
        state.ResumeTiming();
    }
}
// A fixed count: the write each handoff waits for is not timed, so a
// minimum time would run thousands of them.
BENCHMARK(BM_DraftHandoff)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_DraftStoreWrite(benchmark::State& state) {
    QTemporaryDir dir;
    data::DraftStore store;
    store.open(dir.filePath("taslak.db"), key());
    const data::Draft d = draft();
    for (auto _ : state)
        store.write(d);
}
BENCHMARK(BM_DraftStoreWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
