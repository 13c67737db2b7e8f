#pragma once

#include "memorycardlibrary.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace platform {

// Why the card reader cannot be used, in words a site administrator can act
// on; empty for success and for the codes that only say "no card".
QString cardReaderReason(CardResult result);

// The reader, or the smart-card service behind it, has gone: the context
// must be made afresh before the reader can be used again.
bool readerLost(CardResult result);

// What kept the I-Button adapter's serial port from working.
enum class PortFault { None, Missing, PermissionDenied, Locked, NoAdapter, Other };

struct PortProblem
{
    PortProblem() = default;
    PortProblem(PortFault fault, QString device, qint64 lockPid = 0, QString detail = {})
        : fault(fault)
        , device(std::move(device))
        , lockPid(lockPid)
        , detail(std::move(detail))
    { }

    PortFault fault = PortFault::None;
    QString device;
    qint64 lockPid = 0; // the process named in the port's lock file
    QString detail; // the serial layer's own words, for Other
    bool operator==(const PortProblem &) const = default;
};

QString serialPortReason(const PortProblem &problem);

// Looks at the device and the lock files that serial programs leave in
// lockFolders to tell why opening the device failed; detail is kept for a
// cause it cannot tell.
PortProblem diagnosePort(const QString &device, const QStringList &lockFolders,
                         const QString &detail);
// The folders where serial programs on this machine lock their ports.
QStringList serialLockFolders();

// Writes a reason to standard error, for the logs of a support request.
void tellStandardError(const QString &text);

} // namespace platform
