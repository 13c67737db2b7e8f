/*
 * Runs a second pcscd inside a private mount namespace, so a test can start and stop it without
 * disturbing the shared daemon. The constructor writes a config for one vpcd reader into a
 * temporary folder. start() launches unshare, which bind-mounts that folder's run directory over
 * /run/pcscd and execs pcscd on the readers directory, then polls readerListed() until the reader
 * appears. stop() sends SIGTERM and waits, and the destructor calls it. m_pid is the shared state:
 * non-zero means a process was started and has not yet been stopped.
 */
#include "privatepcscd.h"

#include "processstate.h"

#include <winscard.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

// Bounds the polling in start(). If it runs out, start() returns false but m_pid stays recorded,
// so stop() and the destructor still end the process.
constexpr int startTimeoutMs = 10000;
constexpr int stopTimeoutMs = 5000;

// Asks whichever pcscd the client library reaches for its reader list and looks for readerName in
// it. A failed context or a failed listing counts as not listed, for example before pcscd has
// created its socket.
bool readerListed()
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    char *names = nullptr;
    DWORD size = SCARD_AUTOALLOCATE;
    bool listed = false;
    if (SCardListReaders(context, nullptr, reinterpret_cast<char *>(&names), &size)
        == SCARD_S_SUCCESS) {
        // The list is a run of NUL-terminated names and size covers all of them, so contains()
        // searches every reader name at once.
        listed = QByteArray(names, int(size)).contains(PrivatePcscd::readerName);
        SCardFreeMemory(context, names);
    }
    SCardReleaseContext(context);
    return listed;
}

} // namespace

// DEVICENAME and CHANNELID both carry vpcdPort in lowercase hex: 40001 is written as 0x9c41. A
// failed open writes nothing and reports nothing here.
PrivatePcscd::PrivatePcscd()
{
    QDir dir(m_dir.path());
    dir.mkpath(QStringLiteral("run"));
    dir.mkpath(QStringLiteral("readers"));
    QFile conf(dir.filePath(QStringLiteral("readers/vpcd")));
    if (conf.open(QIODevice::WriteOnly))
        conf.write(QStringLiteral("FRIENDLYNAME \"Private PCD\"\n"
                                  "DEVICENAME /dev/null:0x%1\n"
                                  "LIBPATH /usr/lib/pcsc/drivers/serial/libifdvpcd.so\n"
                                  "CHANNELID 0x%1\n")
                           .arg(vpcdPort, 0, 16)
                           .toLatin1());
}

// Members are destroyed after this body, so pcscd is stopped before m_dir removes the folder it
// runs from.
PrivatePcscd::~PrivatePcscd()
{
    stop();
}

QString PrivatePcscd::socketPath() const
{
    return QDir(m_dir.path()).filePath(QStringLiteral("run/pcscd.comm"));
}

// All three must hold: effective root for the namespace and the bind mount, unshare on PATH, and
// the vpcd driver at the LIBPATH the constructor writes.
bool PrivatePcscd::available()
{
    return geteuid() == 0 && !QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty()
           && QFile::exists(QStringLiteral("/usr/lib/pcsc/drivers/serial/libifdvpcd.so"));
}

bool PrivatePcscd::start()
{
    // A second call while a PID is recorded returns true without checking that the process is
    // still alive.
    if (m_pid != 0)
        return true;
    const QString run = QDir(m_dir.path()).filePath(QStringLiteral("run"));
    const QString readers = QDir(m_dir.path()).filePath(QStringLiteral("readers"));
    // Removes a socket left in the run folder by an earlier start of this object.
    QFile::remove(socketPath());
    // unshare and sh exec in turn, so the PID is pcscd's own.
    QProcess pcscd;
    pcscd.setProgram(QStringLiteral("unshare"));
    // The run and readers paths come after the script and become $0 and $1 of sh -c. They are
    // quoted there, so spaces in the temporary path survive.
    pcscd.setArguments({QStringLiteral("--mount"), QStringLiteral("--propagation"),
                        QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("mkdir -p /run/pcscd && mount --bind \"$0\" /run/pcscd "
                                       "&& exec pcscd --foreground -c \"$1\""),
                        run, readers});
    pcscd.setStandardInputFile(QProcess::nullDevice());
    pcscd.setStandardOutputFile(QDir(m_dir.path()).filePath(QStringLiteral("pcscd.log")));
    pcscd.setStandardErrorFile(QProcess::nullDevice());
    // startDetached fills m_pid. Because unshare and sh both exec, this is the PID that stop()
    // signals and processRunning() checks.
    if (!pcscd.startDetached(&m_pid))
        return false;
    const QDeadlineTimer deadline(startTimeoutMs);
    // Polls every 50 ms while processing events. It gives up early when pcscd has exited or become
    // a zombie, without waiting for the deadline.
    while (!readerListed()) {
        if (deadline.hasExpired() || !processRunning(m_pid))
            return false;
        QTest::qWait(50);
    }
    return true;
}

bool PrivatePcscd::stop()
{
    // A zero PID means nothing was started or stop() already ran, so repeated calls are harmless.
    if (m_pid == 0)
        return true;
    ::kill(pid_t(m_pid), SIGTERM);
    const QDeadlineTimer deadline(stopTimeoutMs);
    while (processRunning(m_pid) && !deadline.hasExpired())
        QTest::qWait(50);
    const bool stopped = !processRunning(m_pid);
    // The PID is cleared even when the process outlived the wait. A false result therefore means
    // the process may still run and will never be signalled again.
    m_pid = 0;
    return stopped;
}
