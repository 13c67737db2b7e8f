// CPU used while nothing happens: the program with both readers on (the
// vpcd reader empty, the emulated I-Button adapter with nothing on it) next
// to pcsc_scan -n watching the same readers, over the same window of
// BENCH_IDLE_SECONDS (60 by default), both read from /proc. Needs
// pcscd with the vpcd reader running (scripts/bench.sh starts it) and
// pcsc_scan (pcsc-tools).

#include "programruns.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

constexpr int settleMs = 2000; // both past their start-up before the window opens

int windowSeconds()
{
    const int seconds = qEnvironmentVariableIntValue("BENCH_IDLE_SECONDS");
    return seconds > 0 ? seconds : 60;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    BothReadersFolder folder;
    if (!folder.isReady()) {
        std::fprintf(stderr, "idle: no data folder or emulated adapter\n");
        return 1;
    }
    QProcess program;
    if (!startToMark(program, QStringLiteral(ORVANE_SETUP_PROGRAM),
                     {QStringLiteral("--data-dir"), folder.path()})) {
        std::fprintf(stderr, "idle: the program showed no window; is pcscd running?\n");
        stopProcess(program);
        return 1;
    }
    QProcess scan;
    scan.setStandardOutputFile(QProcess::nullDevice());
    scan.setStandardErrorFile(QProcess::nullDevice());
    scan.start(QStringLiteral("pcsc_scan"), {QStringLiteral("-n")});
    if (!scan.waitForStarted()) {
        std::fprintf(stderr, "idle: pcsc_scan cannot be started (pcsc-tools)\n");
        stopProcess(program);
        return 1;
    }
    runEventsFor(settleMs);

    const double oursBefore = cpuSeconds(program.processId());
    const double anchorBefore = cpuSeconds(scan.processId());
    const int seconds = windowSeconds();
    runEventsFor(seconds * 1000);
    const double ours = (cpuSeconds(program.processId()) - oursBefore) * 1000;
    const double anchor = (cpuSeconds(scan.processId()) - anchorBefore) * 1000;
    const bool bothRan = program.state() == QProcess::Running && scan.state() == QProcess::Running;
    stopProcess(program);
    stopProcess(scan);
    if (!bothRan) {
        std::fprintf(stderr, "idle: a program ended during the window\n");
        return 1;
    }
    std::printf("idle window: %d s\n", seconds);
    printFigure("idle", ours, anchor, "ms CPU", 1);
    return 0;
}
