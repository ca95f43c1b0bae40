// The formatting controller's mirroring of the editor state (SelectionChange) for a
// caret move inside one page of 100 KB, 1 MB and 10 MB of text, after the
// page is laid out. "move" moves the caret by one paragraph and mirrors;
// "type" types one character first, so the line count of the changed
// paragraph is refreshed as well. The time must not grow with the page.
// "type" does grow, in Qt: after an edit QTextDocumentLayout moves every
// later paragraph of a fully laid-out document (see bench/README.md).
#include "app/kitap.h"
#include "bound/dbrichedit.h"
#include "data/bookwriter.h"
#include "editor/formatcontroller.h"
#include "platform/application.h"
#include "platform/messagedlg.h"
#include "platform/programpaths.h"
#include "settings/passwordstore.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>

#include <map>
#include <memory>

namespace {

const char* const kWords[] = {"Sarmalkent", "kitap",    "sayfa", "konu",    "şeker", "güzel",
                              "ışık",       "İstanbul", "çiçek", "öğrenci", "yazı",  "düzen",
                              "paragraf",   "ve",       "bir",   "bu",      "ile",   "için"};

// RTF of about the given size: paragraphs of 300 to 700 characters of
// Turkish text with bold and italic words; every tenth paragraph centred.
QByteArray makePage(qsizetype bytes) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1254\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset162 "
                     "Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    unsigned seed = 1;
    int paragraph = 0;
    while (rtf.size() < bytes) {
        rtf += paragraph % 10 == 0 ? "\\pard\\qc " : "\\pard ";
        const int length = 300 + int(seed % 400);
        QString text;
        int word = 0;
        while (text.size() < length) {
            seed = seed * 1103515245u + 12345u;
            const QString w = QString::fromUtf8(kWords[(seed >> 16) % std::size(kWords)]);
            QByteArray encoded;
            for (QChar c : w)
                encoded += c.unicode() < 128 ? QByteArray(1, char(c.unicode()))
                                             : "\\u" + QByteArray::number(short(c.unicode())) + '?';
            if (++word % 13 == 0)
                rtf += "\\b " + encoded + "\\b0  ";
            else if (word % 17 == 0)
                rtf += "\\i " + encoded + "\\i0  ";
            else
                rtf += encoded + ' ';
            text += w + ' ';
        }
        rtf += "\\par\n";
        ++paragraph;
    }
    return rtf + "}";
}

// One main window showing one page of the given size, laid out, with the
// caret in the page's middle.
struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<TForm1> form;
    FormatController* format = nullptr;
    explicit Scene(qsizetype bytes) {
        QDir::setCurrent(dir.path());
        setIniFileNameForTests(dir.filePath("Sarmalkent.ini"));
        passwordstore::setFileNameForTests(dir.filePath("win.ini"));
        QFile ini(dir.filePath("Sarmalkent.ini"));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Veritabani]\nSifre=\n");
        ini.close();
        {
            data::BookWriter writer(dir.filePath("Data.mdb"), QString());
            writer.addPage(QStringLiteral("Konu"), QStringLiteral("Sayfa"), makePage(bytes));
            writer.finish();
        }
        form = std::make_unique<TForm1>();
        form->resize(1000, 700);
        form->show();
        format = form->findChild<FormatController*>();
        QTextDocument* doc = form->Yazi->document();
        doc->documentLayout()->blockBoundingRect(doc->lastBlock());
        QTextCursor c(doc->findBlockByNumber(doc->blockCount() / 2));
        form->Yazi->setTextCursor(c);
        QCoreApplication::processEvents();
    }
};

Scene& sceneFor(qsizetype bytes) {
    static std::map<qsizetype, std::unique_ptr<Scene>> scenes;
    // One page at a time: the previous one goes before the next is built.
    if (!scenes.count(bytes)) {
        scenes.clear();
        scenes[bytes] = std::make_unique<Scene>(bytes);
    }
    return *scenes[bytes];
}

// Moves the caret one paragraph down or up (turning at the page's ends)
// without the editor's notification, then runs the mirroring.
void BM_SelectionChange(benchmark::State& state) {
    Scene& scene = sceneFor(state.range(0));
    bound::DBRichEdit* editor = scene.form->Yazi;
    int step = 1;
    for (auto _ : state) {
        QTextCursor c = editor->textCursor();
        if (!c.movePosition(step > 0 ? QTextCursor::NextBlock : QTextCursor::PreviousBlock)) {
            step = -step;
            continue;
        }
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, 7);
        editor->blockSignals(true);
        editor->setTextCursor(c);
        editor->blockSignals(false);
        scene.format->SelectionChange();
    }
    state.counters["line"] = editor->caretPos().line;
}

// Types one character (the editor's notifications run: the table goes into
// editing once, the mirroring and the content change run), then moves on.
void BM_TypeAndSelectionChange(benchmark::State& state) {
    Scene& scene = sceneFor(state.range(0));
    bound::DBRichEdit* editor = scene.form->Yazi;
    for (auto _ : state) {
        QTextCursor c = editor->textCursor();
        c.insertText(QStringLiteral("x"));
        editor->setTextCursor(c);
        scene.format->SelectionChange();
    }
}

constexpr qsizetype kSizes[] = {100 << 10, 1 << 20, 10 << 20};

} // namespace

BENCHMARK(BM_SelectionChange)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TypeAndSelectionChange)
    ->Arg(kSizes[0])
    ->Arg(kSizes[1])
    ->Arg(kSizes[2])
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
    return 0;
}
