// Start-up and memory: the program from exec to its window painted, and its
// resident memory then, next to a window with one label built the same way.
// Both run offscreen, one after the other, BENCH_STARTUP_RUNS times (21 by
// default); the medians are printed. The program runs with both readers on,
// so pcscd with the vpcd reader must be running (scripts/bench.sh starts
// it); the I-Button adapter is an emulated one.

#include "programruns.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

struct Sample
{
    double milliseconds = 0;
    double mebibytes = 0;
};

std::optional<Sample> sample(const QString &program, const QStringList &arguments)
{
    QProcess process;
    const std::optional<double> milliseconds = startToMark(process, program, arguments);
    Sample taken;
    if (milliseconds) {
        taken.milliseconds = *milliseconds;
        taken.mebibytes = double(residentKiB(process.processId())) / 1024;
    }
    stopProcess(process);
    return milliseconds ? std::optional(taken) : std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    BothReadersFolder folder;
    if (!folder.isReady()) {
        std::fprintf(stderr, "start-up: no data folder or emulated adapter\n");
        return 1;
    }
    const QString program = QStringLiteral(ORVANE_SETUP_PROGRAM);
    const QStringList arguments {QStringLiteral("--data-dir"), folder.path()};
    const QString anchor = QStringLiteral(MINIMAL_WINDOW);
    const int runs = qEnvironmentVariableIntValue("BENCH_STARTUP_RUNS") > 0
                             ? qEnvironmentVariableIntValue("BENCH_STARTUP_RUNS")
                             : 21;

    // One of each first, so that both start from a warm file cache.
    if (!sample(program, arguments) || !sample(anchor, {})) {
        std::fprintf(stderr, "start-up: no window was shown; is pcscd with the vpcd reader "
                             "running?\n");
        return 1;
    }
    QList<double> oursMs, anchorMs, oursMiB, anchorMiB;
    for (int run = 0; run < runs; ++run) {
        const std::optional<Sample> ours = sample(program, arguments);
        const std::optional<Sample> minimal = sample(anchor, {});
        if (!ours || !minimal)
            return 1;
        oursMs.append(ours->milliseconds);
        anchorMs.append(minimal->milliseconds);
        oursMiB.append(ours->mebibytes);
        anchorMiB.append(minimal->mebibytes);
    }
    printFigure("start-up", median(oursMs), median(anchorMs), "ms", 1);
    printFigure("memory", median(oursMiB), median(anchorMiB), "MiB", 1);
    return 0;
}
