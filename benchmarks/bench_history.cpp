// Figures for the charts: counting a site file of one million events, next
// to reading the same file line by line and doing nothing with the lines.
// The anchor is timed in the same run, so the ratio holds on any machine.
#include "activity/activityexport.h"
#include "activity/activityhistory.h"
#include "activity/activitylog.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "support/scripteddialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int events = 1'000'000;
constexpr int units = 20;
constexpr int rounds = 3;

// A year of a site's events as the export writes them, every code in turn,
// twenty units, a few thousand events a day.
bool writeHistory(const QString &path, const Registry &registry)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QDate first(2024, 1, 1);
    QByteArray block;
    QByteArray unitLines; // not kept
    activity::Record record;
    activity::ExportLines lines(registry, false);
    for (int i = 0; i < events; ++i) {
        const QDate day = first.addDays(i / (events / 365 + 1));
        const activity::Event event {1 + i % 15, (i / 7) % 24,
                                     i % 60,     {day.day(), day.month(), day.year() % 100},
                                     i % 1000,   i % 50 - 10};
        record.unit = 1 + i % units;
        record.events = {event};
        lines.appendRecord(block, unitLines, record);
        unitLines.clear();
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    return file.write(block) == block.size();
}

qint64 plainLineLoop(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    qint64 lines = 0;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        lines += line.isEmpty() ? 0 : 1;
    }
    return lines;
}

double milliseconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    RandomSource random(1);
    Registry registry(dir.path(), dialogs, random);
    for (int unit = 1; unit <= units; ++unit)
        registry.units.append({QStringLiteral("Unit %1").arg(unit), unit});
    const activity::HistoryFile history {activity::HistoryFile::Kind::Site, 512,
                                         activity::siteFile(dir.path(), 512)};
    if (!writeHistory(history.path, registry)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(history.path));
        return 1;
    }
    std::printf("%d events, %lld bytes\n", events, QFile(history.path).size());

    // Best of a few rounds each, taken in turn, so neither gains from the
    // other warming the cache.
    double ours = 1e12;
    double anchor = 1e12;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        const qint64 lines = plainLineLoop(history.path);
        anchor = std::min(anchor, milliseconds(timer));

        timer.start();
        activity::ActivitySummary summary;
        const platform::Result<> read = activity::addHistory(summary, history, false);
        ours = std::min(ours, milliseconds(timer));
        if (!read || lines != events || summary.unreadable() != 0) {
            std::fprintf(stderr, "read %lld lines, %lld unreadable\n", lines, summary.unreadable());
            return 1;
        }
    }
    std::printf("aggregation: ours %.1f ms, anchor %.1f ms, ratio %.2f\n", ours, anchor,
                ours / anchor);
    return 0;
}
