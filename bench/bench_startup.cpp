// Time and peak memory from process start to the main window shown with the
// tree filled and the first page loaded, for books of 1,000, 10,000 and
// 100,000 pages (spread over topics of fifty, and all under one topic).
// Each run is a fresh process (startup_probe), so memory is that run's own.

#include "bigbook.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

QString bookFolder(int pages, bench::BookShape shape) {
    const QString name = QStringLiteral("sarmalkent-bench-%1-%2")
                             .arg(pages)
                             .arg(shape == bench::BookShape::OneTopic ? "onetopic" : "spread");
    const QString folder = QDir(QDir::tempPath()).filePath(name);
    if (!QFile::exists(QDir(folder).filePath(QStringLiteral("Data.mdb"))))
        bench::makeBigBook(folder, pages, shape);
    return folder;
}

void BM_Startup(benchmark::State& state, bench::BookShape shape) {
    const int pages = int(state.range(0));
    const QString folder = bookFolder(pages, shape);
    const QString probe = QCoreApplication::applicationDirPath() + QStringLiteral("/startup_probe");
    double totalMs = 0;
    double peakKb = 0;
    for (auto _ : state) {
        QProcess process;
        process.setWorkingDirectory(folder);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.start(probe, {});
        process.waitForFinished(600000);
        const QList<QByteArray> figures = process.readAllStandardOutput().trimmed().split(' ');
        if (figures.size() < 2) {
            state.SkipWithError("startup_probe failed");
            return;
        }
        const double ms = figures[0].toDouble();
        totalMs += ms;
        peakKb = std::max(peakKb, figures[1].toDouble());
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["startup_ms"] = totalMs / double(state.iterations());
    state.counters["peak_MB"] = peakKb / 1024.0;
}

} // namespace

BENCHMARK_CAPTURE(BM_Startup, spread, bench::BookShape::Spread)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Startup, onetopic, bench::BookShape::OneTopic)
    ->Arg(100000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
