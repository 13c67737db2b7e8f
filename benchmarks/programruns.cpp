/*
 * Starts a program under test, times how long it takes to print its "shown" mark, and samples its
 * memory and CPU through /proc. BothReadersFolder writes a settings file into a temporary folder,
 * with COM1 pointing at the emulator's slave path. startToMark then launches the process and waits
 * in waitForMark, residentKiB and cpuSeconds read /proc while the process lives, and stopProcess
 * ends it. Every wait runs a nested QEventLoop, so other objects in this process keep getting
 * their events meanwhile.
 */
#include "programruns.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int markTimeoutMs = 30'000;
constexpr int exitTimeoutMs = 10'000;

// Fails when the file cannot be opened or nothing is written; the device path is written in the
// local 8-bit encoding.
bool writeSettings(const QString &path, const QString &adapterDevice)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly)
           && file.write("[SetUp]\nCardON=True\nIButtonON=True\nCOMport=1\n\n[Ports]\nCOM1="
                         + adapterDevice.toLocal8Bit() + '\n')
                      > 0;
}

// Runs the event loop until the process says "shown", ends or the time is up.
bool waitForMark(QProcess &process)
{
    QEventLoop loop;
    bool marked = false;
    // Drains every complete line. A partial line stays buffered until the next readyRead, and only
    // a line that trims to exactly "shown" counts.
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == "shown") {
                marked = true;
                loop.quit();
            }
        }
    });
    // Quitting on exit keeps a process that dies early from holding the wait for the full 30
    // seconds; marked stays false.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(markTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return marked;
}

QByteArray procFile(qint64 pid, const char *name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

long ticksPerSecond()
{
    return ::sysconf(_SC_CLK_TCK);
}

} // namespace

BothReadersFolder::BothReadersFolder()
{
    // The && chain stops at the first failure, so no settings file is written unless the folder
    // and adapter are ready.
    m_ready = m_dir.isValid() && m_adapter.isReady()
              && writeSettings(m_dir.filePath(QStringLiteral("Tarnell.ini")),
                               m_adapter.slavePath());
}

std::optional<double> startToMark(QProcess &process, const QString &program,
                                  const QStringList &arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ORVANE_BENCH_STARTUP"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setStandardErrorFile(QProcess::nullDevice());
    // The clock starts before start(), so the figure includes launching the process: 1 234 000 000
    // ns elapsed gives 1234.0 ms.
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    if (!waitForMark(process))
        return std::nullopt;
    return double(clock.nsecsElapsed()) / 1e6;
}

void stopProcess(QProcess &process)
{
    // A process that was never started or has already exited needs no stopping.
    if (process.state() == QProcess::NotRunning)
        return;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(exitTimeoutMs, &loop, &QEventLoop::quit);
    // Allows up to 10 seconds for a clean exit, then kills the process and waits without limit.
    process.terminate();
    loop.exec();
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
}

void runEventsFor(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

qint64 residentKiB(qint64 pid)
{
    // A line such as "VmRSS:   5120 kB" gives 5120. A missing line or an unreadable file, as after
    // exit, gives 0.
    for (const QByteArray &line : procFile(pid, "status").split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

double cpuSeconds(qint64 pid)
{
    // Nanoseconds on the CPU of every thread, from schedstat; the program's
    // idle use is a few ticks a minute, too coarse to compare in ticks.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    qint64 nanoseconds = 0;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (file.open(QIODevice::ReadOnly))
            nanoseconds += file.readAll().split(' ').value(0).toLongLong();
    }
    if (nanoseconds > 0)
        return double(nanoseconds) / 1e9;
    // No schedstat here: utime + stime of /proc/PID/stat, fields 14 and 15,
    // counted after the command name, which may hold spaces itself.
    const QByteArray stat = procFile(pid, "stat");
    // Skipping past the last ")" and its space starts the list at field 3, so fields 14 and 15
    // fall at indexes 11 and 12.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    const double ticks = double(fields[11].toLongLong() + fields[12].toLongLong());
    // For example, 250 ticks at 100 ticks per second is 2.5 seconds.
    return ticks / double(ticksPerSecond());
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // An even count takes the upper middle, so {1, 2, 3, 4} gives 3. The list is taken by value,
    // so the caller's order is kept.
    return values[values.size() / 2];
}

void printFigure(const char *name, double ours, double anchor, const char *unit, int decimals)
{
    // An anchor below what can be measured (no clock tick of CPU time) has
    // no ratio to it unless ours has none either.
    const QByteArray ratio = anchor > 0 ? QByteArray::number(ours / anchor, 'f', 2)
                             : ours > 0 ? QByteArray("inf")
                                        : QByteArray("1.00");
    std::printf("%s: ours %.*f %s, anchor %.*f %s, ratio %s\n", name, decimals, ours, unit,
                decimals, anchor, unit, ratio.constData());
    // Flushing makes each figure line appear at once even when stdout is a pipe.
    std::fflush(stdout);
}
