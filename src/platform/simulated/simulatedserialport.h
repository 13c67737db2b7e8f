#pragma once

#include "platform/serialport.h"

class Ds2480Adapter;

namespace platform {

// The I-Button adapter's serial port with a simulated DS2480B behind it:
// any port number opens it and powers the adapter up, and its answers come
// back as a real port's do, from the event loop after write() has returned,
// never from inside it.
class SimulatedSerialPort final : public SerialPort
{
    Q_OBJECT
public:
    explicit SimulatedSerialPort(Ds2480Adapter &adapter, QObject *parent = nullptr);

    bool open(int portNumber) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &bytes) override;
    QString deviceName() const override;

private:
    void deliver();

    Ds2480Adapter &m_adapter;
    bool m_open = false;
    int m_portNumber = 0;
    QByteArray m_answers; // not yet handed to the program
    bool m_deliveryQueued = false;
};

} // namespace platform
