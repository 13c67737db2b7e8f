/*
 * Maps port N to its device: a non-empty COMN entry of [Ports] wins, and an empty one falls back
 * to /dev/ttyS{N-1}.
 */
#include "serialport.h"

#include "iniprofile.h"

namespace platform {

QString serialDeviceName(const IniProfile &profile, int portNumber)
{
    QString configured = profile.readString(
            QStringLiteral("Ports"), QStringLiteral("COM%1").arg(portNumber), QString());
    if (!configured.isEmpty())
        return configured;
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

} // namespace platform
