/*
 * Turns card-service codes and serial-port failures into reasons an administrator can act on.
 * diagnosePort checks, in order, whether the device exists, whether a running process holds its
 * lock file in one of the lock folders, and whether this user lacks read-write access. The
 * PortProblem it builds is what serialPortReason puts into words.
 */
#include "readerfaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace platform {

using namespace cardresult;

QString cardReaderReason(CardResult result)
{
    // Codes that only mean no card or an unusable card give an empty reason, so nothing is shown
    // for them.
    switch (result) {
    case success:
    case noSmartcard:
    case removedCard:
    case cardNotUsable:
        return {};
    case noService:
    case serviceStopped:
        return QStringLiteral("The smart-card service (pcscd) is not running. Start it with: "
                              "sudo systemctl enable --now pcscd.socket");
    case noReadersAvailable:
        return QStringLiteral("No card reader is attached. Plug the reader in; it is used as "
                              "soon as the smart-card service lists it.");
    case noAccess:
    case securityViolation:
        return QStringLiteral("The system's policy does not let this user use the smart-card "
                              "service. Ask the administrator to allow access to pcscd "
                              "(polkit action org.debian.pcsc-lite.access_pcsc).");
    case sharingViolation:
        return QStringLiteral("The card is held by another program. Close the other program "
                              "that uses the card reader.");
    case unresponsiveCard:
    case unpoweredCard:
        return QStringLiteral("The card does not answer. Check it is inserted the right way "
                              "round, contacts first; a card that still does not answer is "
                              "damaged.");
    case unknownReader:
    case readerUnavailable:
    case invalidHandle:
        return QStringLiteral("The card reader was removed. Plug it in again; it is used again "
                              "as soon as it is back.");
    // Any other code is shown in upper-case hex, e.g. 31 gives "error 0x1F".
    default:
        return QStringLiteral("The smart-card service reported error 0x%1.")
                .arg(QString::number(result, 16).toUpper());
    }
}

bool readerLost(CardResult result)
{
    switch (result) {
    case noService:
    case serviceStopped:
    case noReadersAvailable:
    case unknownReader:
    case readerUnavailable:
    case invalidHandle:
        return true;
    default:
        return false;
    }
}

QString serialPortReason(const PortProblem &problem)
{
    switch (problem.fault) {
    case PortFault::None:
        return {};
    case PortFault::Missing:
        return QStringLiteral("Serial port %1 does not exist. Plug the I-Button adapter in, or "
                              "name its port in the Settings.")
                .arg(problem.device);
    case PortFault::PermissionDenied:
        return QStringLiteral("This user may not use serial port %1. Add the user to the "
                              "dialout group with: sudo usermod -aG dialout $USER, then log out "
                              "and in again.")
                .arg(problem.device);
    case PortFault::Locked:
        return QStringLiteral("Serial port %1 is in use by another program (process %2). Close "
                              "that program.")
                .arg(problem.device)
                .arg(problem.lockPid);
    case PortFault::NoAdapter:
        return QStringLiteral("No I-Button adapter answers on serial port %1. Check the adapter "
                              "is plugged into this port.")
                .arg(problem.device);
    case PortFault::Other:
        break;
    }
    // Reached for Other and for any value outside the enum.
    return QStringLiteral("Serial port %1 cannot be opened: %2.")
            .arg(problem.device, problem.detail);
}

namespace {

bool processRuns(qint64 pid)
{
    // Signal 0 only tests for the process: success, or EPERM for another user's process, both mean
    // it runs. PIDs of 0 or below are refused, since kill would then address a process group or
    // every process.
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The process holding device's lock file (LCK..name, its PID first, in text
// as the serial programs write it), 0 when none holds one.
qint64 lockingProcess(const QString &device, const QStringList &lockFolders)
{
    // e.g. /dev/ttyUSB0 gives LCK..ttyUSB0, looked for in each folder in turn.
    const QString lockName = QStringLiteral("LCK..") + QFileInfo(device).fileName();
    for (const QString &folder : lockFolders) {
        QFile lock(QDir(folder).filePath(lockName));
        if (!lock.open(QIODevice::ReadOnly))
            continue;
        // Only the first line counts; text that is not a number parses as 0, which processRuns
        // refuses, so a garbled or stale lock is passed over.
        const qint64 pid = lock.readLine().trimmed().toLongLong();
        if (processRuns(pid))
            return pid;
    }
    return 0;
}

} // namespace

PortProblem diagnosePort(const QString &device, const QStringList &lockFolders,
                         const QString &detail)
{
    // Starts as Other with the caller's detail; the checks below only narrow it, and none sets
    // NoAdapter.
    PortProblem problem {PortFault::Other, device, 0, detail};
    const QByteArray path = QFile::encodeName(device);
    // A missing device is reported before locks, and a live lock before permissions; access
    // failing with any errno but EACCES stays Other.
    if (!QFileInfo::exists(device))
        problem.fault = PortFault::Missing;
    else if ((problem.lockPid = lockingProcess(device, lockFolders)) != 0)
        problem.fault = PortFault::Locked;
    else if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
        problem.fault = PortFault::PermissionDenied;
    return problem;
}

QStringList serialLockFolders()
{
    // Searched in this order, so the first live lock found wins.
    return {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QDir::tempPath()};
}

void tellStandardError(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace platform
