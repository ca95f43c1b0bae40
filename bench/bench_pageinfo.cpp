// The page information's count of a 10 MB page, and what its status panel
// adds to each keystroke.
//
// "count" counts the page in one go (what "Sayfa Bilgisi" does without a
// selection). "stepped" counts it as the status panel does, in steps from
// the event loop; its counters give the number of steps and the longest
// one, the time typing could wait for the panel. "type" types one
// character into a shown editor holding the page, with the page
// information's controller watching it and without (the same editor, the
// controller's connections cut), so the difference is what the panel's
// pause timer costs a keystroke.
#include "editor/pagecount.h"
#include "editor/pageinfocontroller.h"
#include "platform/application.h"
#include "platform/messagedlg.h"
#include "richedit/richedit.h"
#include "rtf/rtf.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace {

const char* const kWords[] = {"Sarmalkent", "kitap", "sayfa",       "konu",    "şeker",
                              "güzel",      "ışık",  "İstanbul'da", "çiçek",   "öğrenci",
                              "yazı",       "1923",  "paragraf",    "3,5",     "bir",
                              "bu",         "ile",   "için",        "e-posta", "—"};

// Plain text of about the given size in bytes of UTF-8: paragraphs of 300
// to 700 characters of Turkish words.
QString makeText(qsizetype bytes) {
    QString text;
    unsigned seed = 1;
    qsizetype size = 0;
    while (size < bytes) {
        const int length = 300 + int(seed % 400);
        QString paragraph;
        while (paragraph.size() < length) {
            seed = seed * 1103515245u + 12345u;
            paragraph += QString::fromUtf8(kWords[(seed >> 16) % std::size(kWords)]) + u' ';
        }
        paragraph += u'\n';
        size += paragraph.toUtf8().size();
        text += paragraph;
    }
    return text;
}

constexpr qsizetype kPage = 10 << 20;

const QString& pageText() {
    static const QString text = makeText(kPage);
    return text;
}

void BM_Count(benchmark::State& state) {
    QTextDocument document;
    document.setPlainText(pageText());
    editor::TextCount count;
    for (auto _ : state) {
        count = editor::countDocument(&document);
        benchmark::DoNotOptimize(count);
    }
    state.counters["words"] = double(count.words);
    state.counters["paragraphs"] = double(count.paragraphs);
}

void BM_SteppedCount(benchmark::State& state) {
    QTextDocument document;
    document.setPlainText(pageText());
    editor::StepCounter counter;
    bool done = false;
    QObject::connect(&counter, &editor::StepCounter::finished, [&] { done = true; });
    qint64 longest = 0;
    int steps = 0;
    for (auto _ : state) {
        done = false;
        steps = 0;
        counter.start(&document);
        QElapsedTimer clock;
        while (!done) {
            clock.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, clock.nsecsElapsed());
            ++steps;
        }
    }
    state.counters["steps"] = steps;
    state.counters["longest_step_ms"] = double(longest) / 1e6;
}

// One shown editor holding the page, laid out to its end, with the page
// information watching it.
struct Scene {
    QMainWindow window;
    richedit::RichEdit* editor = nullptr;
    PageInfoController* info = nullptr;
    Scene() {
        editor = new richedit::RichEdit(&window);
        window.setCentralWidget(editor);
        window.setStatusBar(new QStatusBar(&window));
        info = new PageInfoController(editor, window.statusBar(), &window);
        window.resize(1000, 700);
        window.show();
        editor->setPlainText(pageText());
        QTextDocument* document = editor->document();
        document->documentLayout()->blockBoundingRect(document->lastBlock());
        editor->setTextCursor(QTextCursor(document->findBlockByNumber(document->blockCount() / 2)));
        QCoreApplication::processEvents();
    }
};

// Made on first use; gone before the application object.
std::unique_ptr<Scene> theScene;

Scene& scene() {
    if (!theScene)
        theScene = std::make_unique<Scene>();
    return *theScene;
}

void BM_Type(benchmark::State& state) {
    Scene& s = scene();
    const bool watched = state.range(0) != 0;
    if (!watched)
        QObject::disconnect(s.editor, nullptr, s.info, nullptr);
    for (auto _ : state) {
        QTextCursor c = s.editor->textCursor();
        c.insertText(QStringLiteral("x"));
        s.editor->setTextCursor(c);
    }
    state.SetLabel(watched ? "with the page information" : "without");
}

} // namespace

BENCHMARK(BM_Count)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SteppedCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// With the controller first: the run without it cuts its connections.
BENCHMARK(BM_Type)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    platform::setUnattended(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theScene.reset();
    return 0;
}
