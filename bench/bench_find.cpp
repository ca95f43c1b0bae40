// Finding and replacing in big pages: find-next through a whole 10 MB page
// (the one hit at its very end), and replacing 10,000 hits in a 1 MB page as
// one step.
#include "richedit/finder.h"
#include "richedit/richedit.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// About `bytes` characters of Turkish prose in paragraphs of about 400
// characters; `hits` of them hold the word "İstanbul", spread evenly.
QString page(qsizetype characters, int hits) {
    const QString line = QStringLiteral(
        "Kitabın bu sayfasında ılık bir yaz akşamı, çarşıdaki küçük dükkânların önünden "
        "geçen öğrenciler ve şehrin eski sokakları anlatılıyor. ");
    QString text;
    text.reserve(characters + 1000);
    const qsizetype every = hits > 0 ? characters / hits : characters * 2;
    qsizetype next = every / 2;
    int placed = 0;
    while (text.size() < characters) {
        text += line;
        while (placed < hits && text.size() >= next) {
            text += QStringLiteral("İstanbul ");
            ++placed;
            next += every;
        }
        if (text.size() % 400 < line.size())
            text += QChar::ParagraphSeparator;
    }
    return text;
}

QString withTextToFind(QString text, const QString& word) {
    return text + QChar::ParagraphSeparator + word;
}

void findNext(benchmark::State& state, bool matchCase, bool wholeWord) {
    QTextDocument doc;
    doc.setPlainText(withTextToFind(page(10 << 20, 0), QStringLiteral("sonunda İSTANBUL.")));
    richedit::FindOptions options;
    options.matchCase = matchCase;
    options.wholeWord = wholeWord;
    const QString word = matchCase ? QStringLiteral("İSTANBUL") : QStringLiteral("istanbul");
    for (auto _ : state) {
        const QTextCursor hit = richedit::findText(&doc, word, QTextCursor(&doc), options);
        if (hit.isNull())
            state.SkipWithError("not found");
        benchmark::DoNotOptimize(hit.position());
    }
    state.SetBytesProcessed(state.iterations() * doc.characterCount() * 2);
}

void BM_FindNext10MB_IgnoreCase(benchmark::State& state) {
    findNext(state, false, false);
}
void BM_FindNext10MB_IgnoreCaseWholeWord(benchmark::State& state) {
    findNext(state, false, true);
}
void BM_FindNext10MB_MatchCase(benchmark::State& state) {
    findNext(state, true, false);
}

// Replaces the 10,000 hits of a 1 MB page; the page is set up again
// (untimed) before each run.
void BM_ReplaceAll10000In1MB(benchmark::State& state) {
    const QString text = page(1 << 20, 10000);
    richedit::RichEdit edit;
    edit.resize(800, 600);
    richedit::FindOptions options;
    options.wholeWord = true;
    for (auto _ : state) {
        state.PauseTiming();
        edit.setPlainText(text);
        edit.moveCursor(QTextCursor::Start);
        state.ResumeTiming();
        const int replaced = richedit::replaceAll(&edit, QStringLiteral("istanbul"),
                                                  QStringLiteral("Ankara"), options);
        if (replaced != 10000)
            state.SkipWithError("wrong count");
        QApplication::processEvents(); // the page is laid out again
    }
}

} // namespace

BENCHMARK(BM_FindNext10MB_IgnoreCase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindNext10MB_IgnoreCaseWholeWord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindNext10MB_MatchCase)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReplaceAll10000In1MB)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
