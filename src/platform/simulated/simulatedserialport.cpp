/*
 * Stands in for the I-Button adapter's serial port. open() powers the simulated adapter, and
 * write() hands it each byte at once and gathers its answers. deliver() passes those answers on
 * later, from the event loop, as one bytesReceived() batch.
 */
#include "simulatedserialport.h"

#include "ds2480adapter.h"

#include <optional>
#include <utility>

namespace platform {

SimulatedSerialPort::SimulatedSerialPort(Ds2480Adapter &adapter, QObject *parent)
    : SerialPort(parent)
    , m_adapter(adapter)
{ }

bool SimulatedSerialPort::open(int portNumber)
{
    close();
    m_portNumber = portNumber;
    m_open = true;
    // The adapter draws its power from the port's control lines.
    m_adapter.powerUp();
    return true;
}

void SimulatedSerialPort::close()
{
    m_open = false;
    m_answers.clear();
}

bool SimulatedSerialPort::write(const QByteArray &bytes)
{
    if (!m_open)
        return false;
    for (const char byte : bytes) {
        if (const std::optional<std::uint8_t> answer = m_adapter.take(std::uint8_t(byte)))
            m_answers.append(char(*answer));
    }
    // The flag keeps one delivery queued at a time, so answers to further writes made before it
    // runs join the same batch.
    if (!m_answers.isEmpty() && !m_deliveryQueued) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &SimulatedSerialPort::deliver, Qt::QueuedConnection);
    }
    return true;
}

void SimulatedSerialPort::deliver()
{
    m_deliveryQueued = false;
    if (!m_open || m_answers.isEmpty())
        return;
    Q_EMIT bytesReceived(std::exchange(m_answers, {}));
}

QString SimulatedSerialPort::deviceName() const
{
    return QStringLiteral("simulated COM%1").arg(m_portNumber);
}

} // namespace platform
