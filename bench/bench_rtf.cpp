// Throughput of the RTF codec on text-heavy pages of 100 KB, 1 MB and 10 MB
// and on a page with pictures, beside Qt's own HTML import of the same
// document (setHtml of its toHtml). Each read benchmark also reports
// "vs_html": how many times faster reading the RTF is than importing the
// HTML of the same content, measured in the same run.
#include "rtf/rtf.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <chrono>
#include <map>

namespace {

struct Page {
    QByteArray rtf;
    QString html;
};

const char* const kWords[] = {"Sarmalkent", "kitap",    "sayfa",    "konu",    "şeker",    "ğüzel",
                              "ışık",       "İstanbul", "çiçek",    "öğrenci", "yazı",     "düzen",
                              "paragraf",   "resim",    "bağlantı", "ve",      "bir",      "bu",
                              "ile",        "için",     "olarak",   "değil",   "Çarşamba", "Şubat"};

// A page as the editor makes them: paragraphs of Turkish text with bold,
// italic and coloured words, some centred, some bulleted. With pictures,
// one small PNG photo every few paragraphs.
QTextDocument* makeDocument(qsizetype targetBytes, bool withPictures) {
    auto* doc = new QTextDocument;
    QTextCursor c(doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Arial")});
    plain.setFontPointSize(10);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    QTextCharFormat red = plain;
    red.setForeground(QColor(200, 0, 0));

    QList<QTextImageFormat> pictures;
    if (withPictures) {
        for (int i = 0; i < 4; ++i) {
            QImage image(160, 120, QImage::Format_RGB32);
            QPainter painter(&image);
            image.fill(QColor(40 * i, 120, 200 - 30 * i));
            painter.fillRect(20 + 10 * i, 20, 60, 40, Qt::yellow);
            painter.drawEllipse(90, 50, 50, 50);
            painter.end();
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            pictures.append(rtf::makePicture(doc, png));
        }
    }

    unsigned seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    qsizetype approx = 0;
    int paragraph = 0;
    while (approx < targetBytes) {
        if (paragraph > 0)
            c.insertBlock(QTextBlockFormat(), plain);
        QTextBlockFormat bf;
        if (paragraph % 7 == 3)
            bf.setAlignment(Qt::AlignHCenter);
        if (paragraph % 5 == 4)
            bf.setAlignment(Qt::AlignJustify);
        bf.setBottomMargin(4);
        c.setBlockFormat(bf);
        if (paragraph % 11 == 5 || paragraph % 11 == 6) {
            QTextListFormat lf;
            lf.setStyle(QTextListFormat::ListDisc);
            lf.setIndent(0);
            c.createList(lf);
        }
        const int words = 40 + int(next() % 50);
        for (int w = 0; w < words; ++w) {
            const QString word = QString::fromUtf8(kWords[next() % std::size(kWords)]);
            const unsigned kind = next() % 20;
            const QTextCharFormat& f = kind == 0   ? bold
                                       : kind == 1 ? italic
                                       : kind == 2 ? red
                                                   : plain;
            c.insertText(word, f);
            c.insertText(QStringLiteral(" "), plain);
            approx += word.size() + 2;
        }
        if (withPictures && paragraph % 3 == 0) {
            c.insertImage(pictures[paragraph % pictures.size()]);
            approx += 1200; // about what a picture takes in the RTF
        }
        approx += 30;
        ++paragraph;
    }
    return doc;
}

// Generated once per size; the RTF is the writer's own output, the HTML is
// Qt's for the document read from that RTF.
const Page& page(qsizetype bytes, bool withPictures) {
    static std::map<std::pair<qsizetype, bool>, Page> pages;
    auto it = pages.find({bytes, withPictures});
    if (it != pages.end())
        return it->second;
    QTextDocument* doc = makeDocument(bytes, withPictures);
    Page p;
    p.rtf = rtf::write(doc);
    delete doc;
    QTextDocument read;
    rtf::read(p.rtf, &read);
    p.html = read.toHtml();
    return pages.emplace(std::pair{bytes, withPictures}, std::move(p)).first->second;
}

template <typename F> double bestSeconds(int runs, F&& f) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        f();
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

void readRtf(benchmark::State& state, bool withPictures) {
    const Page& p = page(state.range(0), withPictures);
    for (auto _ : state) {
        QTextDocument doc;
        rtf::read(p.rtf, &doc);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * p.rtf.size());
    state.counters["rtf_bytes"] = double(p.rtf.size());
    // The same content through Qt's HTML import, timed here so both come
    // from the same run on the same machine state.
    const int runs = p.rtf.size() > 5'000'000 ? 2 : 5;
    const double rtfSeconds = bestSeconds(runs, [&] {
        QTextDocument doc;
        rtf::read(p.rtf, &doc);
    });
    const double htmlSeconds = bestSeconds(runs, [&] {
        QTextDocument doc;
        doc.setHtml(p.html);
    });
    state.counters["html_ms"] = htmlSeconds * 1000;
    state.counters["rtf_ms"] = rtfSeconds * 1000;
    state.counters["vs_html"] = htmlSeconds / rtfSeconds;
}

void BM_ReadText(benchmark::State& state) {
    readRtf(state, false);
}

void BM_ReadPictures(benchmark::State& state) {
    readRtf(state, true);
}

void writeRtf(benchmark::State& state, bool withPictures) {
    const Page& p = page(state.range(0), withPictures);
    QTextDocument doc;
    rtf::read(p.rtf, &doc);
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray out = rtf::write(&doc);
        size = out.size();
        benchmark::DoNotOptimize(out.constData());
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BM_WriteText(benchmark::State& state) {
    writeRtf(state, false);
}

void BM_WritePictures(benchmark::State& state) {
    writeRtf(state, true);
}

void BM_HtmlImport(benchmark::State& state) {
    const Page& p = page(state.range(0), false);
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(p.html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * p.rtf.size());
}

constexpr qsizetype k100K = 100 * 1024;
constexpr qsizetype k1M = 1024 * 1024;
constexpr qsizetype k10M = 10 * 1024 * 1024;

} // namespace

BENCHMARK(BM_ReadText)
    ->Arg(k100K)
    ->Arg(k1M)
    ->Arg(k10M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HtmlImport)
    ->Arg(k100K)
    ->Arg(k1M)
    ->Arg(k10M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_WriteText)
    ->Arg(k100K)
    ->Arg(k1M)
    ->Arg(k10M)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReadPictures)->Arg(k1M)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WritePictures)->Arg(k1M)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
