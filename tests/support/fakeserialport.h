#pragma once

#include "platform/serialport.h"

#include <QList>

// A serial port whose opening succeeds or fails as the test says, and that
// remembers which ports it was asked to open. Written bytes go nowhere.
class FakeSerialPort final : public platform::SerialPort
{
public:
    bool opens = true;
    platform::PortProblem failure; // why opening fails while !opens
    QList<int> openedPorts;

    bool open(int portNumber) override
    {
        openedPorts << portNumber;
        m_open = opens;
        return m_open;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool write(const QByteArray &) override { return m_open; }
    platform::PortProblem problem() const override
    {
        return m_open ? platform::PortProblem {} : failure;
    }

private:
    bool m_open = false;
};
