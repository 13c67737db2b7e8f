#pragma once

#include "iniprofile.h"
#include "serialport.h"

class QSerialPort;

namespace platform {

// The serial port over QSerialPort, with port numbers mapped to devices
// through the settings file (serialDeviceName).
class QtSerialPort final : public SerialPort
{
    Q_OBJECT
public:
    explicit QtSerialPort(IniProfile profile, QObject *parent = nullptr);
    ~QtSerialPort() override;

    bool open(int portNumber) override;
    void close() override;
    bool isOpen() const override;
    bool write(const QByteArray &bytes) override;

    // The device the last open() used; empty before the first.
    QString deviceName() const;

private:
    IniProfile m_profile;
    QSerialPort *m_port;
};

} // namespace platform
