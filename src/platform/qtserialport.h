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
    PortProblem problem() const override { return m_problem; }

    QString deviceName() const override;

private:
    IniProfile m_profile;
    void diagnose();

    QSerialPort *m_port;
    QString m_device; // as configured: QSerialPort keeps only its short name
    PortProblem m_problem;
};

} // namespace platform
