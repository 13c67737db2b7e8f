// pcscd_fixture start PIDFILE LOGFILE | stop PIDFILE
//
// The device tests need pcscd with the vpcd reader driver. "start" starts
// pcscd in the foreground, detached, when none answers, records its PID and
// waits until the vpcd readers are listed. "stop" ends only the pcscd whose
// PID was recorded, so a pcscd that ran before the tests is left alone.

#include "processstate.h"

#include <winscard.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int checkIntervalMs = 50;
constexpr int startTimeoutMs = 15000;
constexpr int stopTimeoutMs = 5000;

enum class Pcscd { Absent, WithoutVpcd, Ready };

Pcscd pcscdState()
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return Pcscd::Absent;
    char *names = nullptr;
    DWORD size = SCARD_AUTOALLOCATE;
    bool vpcd = false;
    if (SCardListReaders(context, nullptr, reinterpret_cast<char *>(&names), &size)
        == SCARD_S_SUCCESS) {
        vpcd = QByteArray(names, int(size)).contains("Virtual PCD");
        SCardFreeMemory(context, names);
    }
    SCardReleaseContext(context);
    return vpcd ? Pcscd::Ready : Pcscd::WithoutVpcd;
}

bool isPcscd(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "pcscd";
}

// Checks every checkIntervalMs inside an event loop until done() holds or
// the time is up.
bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    bool reached = false;
    QTimer check;
    check.setInterval(checkIntervalMs);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        reached = done();
        if (reached)
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return reached;
}

int start(const QString &pidFile, const QString &logFile)
{
    // A record left by an earlier run whose pcscd has gone must not make the
    // clean-up stop an unrelated process that got the same PID.
    QFile earlier(pidFile);
    if (earlier.open(QIODevice::ReadOnly)) {
        const qint64 pid = earlier.readAll().trimmed().toLongLong();
        earlier.close();
        if (!processRunning(pid) || !isPcscd(pid))
            earlier.remove();
    }

    switch (pcscdState()) {
    case Pcscd::Ready:
        std::printf("pcscd already answers with the vpcd readers\n");
        return 0;
    case Pcscd::WithoutVpcd:
        std::fprintf(stderr, "a pcscd runs without the vpcd readers: install vsmartcard-vpcd "
                             "and restart pcscd\n");
        return 1;
    case Pcscd::Absent:
        break;
    }

    QProcess pcscd;
    pcscd.setProgram(QStringLiteral("pcscd"));
    pcscd.setArguments({QStringLiteral("--foreground")});
    pcscd.setStandardInputFile(QProcess::nullDevice());
    pcscd.setStandardOutputFile(logFile);
    pcscd.setStandardErrorFile(logFile, QIODevice::Append);
    qint64 pid = 0;
    if (!pcscd.startDetached(&pid)) {
        std::fprintf(stderr, "pcscd cannot be started (scripts/deps.sh installs it)\n");
        return 1;
    }
    QFile record(pidFile);
    if (!record.open(QIODevice::WriteOnly) || record.write(QByteArray::number(pid)) < 0) {
        std::fprintf(stderr, "cannot record the pcscd PID in %s\n", qPrintable(pidFile));
        return 1;
    }
    record.close();

    QElapsedTimer clock;
    clock.start();
    const bool ready = waitUntil(
            [pid] { return !processRunning(pid) || pcscdState() == Pcscd::Ready; }, startTimeoutMs);
    if (!ready || !processRunning(pid)) {
        QFile log(logFile);
        log.open(QIODevice::ReadOnly);
        std::fprintf(stderr, "pcscd (PID %lld) did not become ready:\n%s\n", pid,
                     log.readAll().constData());
        return 1;
    }
    std::printf("pcscd started, PID %lld, ready after %lld ms\n", pid, clock.elapsed());
    return 0;
}

int stop(const QString &pidFile)
{
    QFile record(pidFile);
    if (!record.open(QIODevice::ReadOnly)) {
        std::printf("no pcscd was started by the tests\n");
        return 0;
    }
    const qint64 pid = record.readAll().trimmed().toLongLong();
    record.close();
    record.remove();
    if (pid <= 0 || !processRunning(pid) || !isPcscd(pid)) {
        std::printf("the pcscd the tests started has already gone\n");
        return 0;
    }
    ::kill(pid_t(pid), SIGTERM);
    if (!waitUntil([pid] { return !processRunning(pid); }, stopTimeoutMs)) {
        ::kill(pid_t(pid), SIGKILL);
        std::fprintf(stderr, "pcscd (PID %lld) ignored SIGTERM and was killed\n", pid);
        return 1;
    }
    std::printf("pcscd (PID %lld) stopped\n", pid);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args[1] == u"start")
        return start(args[2], args[3]);
    if (args.size() == 3 && args[1] == u"stop")
        return stop(args[2]);
    std::fprintf(stderr, "usage: pcscd_fixture start PIDFILE LOGFILE | stop PIDFILE\n");
    return 2;
}
