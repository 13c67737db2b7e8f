#pragma once

#include "readerfaults.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class IniProfile;

namespace platform {

// The serial port of the I-Button adapter as the program needs it: port N
// opened at 9600 baud, 8 data bits, no parity, 1 stop bit, no handshaking;
// bytes written as given; every byte that arrives reported at once.
class SerialPort : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Opens port portNumber (1, 2, ...); false when it cannot be opened.
    virtual bool open(int portNumber) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Queues the bytes for sending; false when the port is not open or
    // refuses them.
    virtual bool write(const QByteArray &bytes) = 0;
    // Why the last open failed, or why the port closed itself since.
    virtual PortProblem problem() const { return {}; }
    // The device the last open() used; empty before the first.
    virtual QString deviceName() const { return {}; }

Q_SIGNALS:
    // The bytes that arrived, in order, as soon as the event loop sees them.
    void bytesReceived(const QByteArray &bytes);
};

// The device behind port N: the entry COMN of section [Ports] in the
// settings file (COM3=/dev/ttyUSB0), else /dev/ttyS{N-1}, the kernel's name
// for the N-th on-board serial port.
QString serialDeviceName(const IniProfile &profile, int portNumber);

} // namespace platform
