#include "qtserialport.h"

#include <QSerialPort>

namespace platform {

QtSerialPort::QtSerialPort(IniProfile profile, QObject *parent)
    : SerialPort(parent)
    , m_profile(std::move(profile))
    , m_port(new QSerialPort(this))
{
    connect(m_port, &QSerialPort::readyRead, this,
            [this] { Q_EMIT bytesReceived(m_port->readAll()); });
    // An adapter unplugged takes its device with it: the port is closed, so
    // that it can be opened again when the device comes back.
    connect(m_port, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::ResourceError || !m_port->isOpen())
            return;
        diagnose();
        m_port->close();
    });
}

void QtSerialPort::diagnose()
{
    m_problem = diagnosePort(m_device, serialLockFolders(), m_port->errorString());
}

QtSerialPort::~QtSerialPort() = default;

bool QtSerialPort::open(int portNumber)
{
    close();
    m_device = serialDeviceName(m_profile, portNumber);
    m_port->setPortName(m_device);
    m_port->setBaudRate(QSerialPort::Baud9600);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        diagnose();
        return false;
    }
    m_problem = {};
    // The adapter draws its power from DTR and RTS. A pseudo-terminal has
    // no modem lines, so failing to raise them does not make the port
    // unusable.
    m_port->setDataTerminalReady(true);
    m_port->setRequestToSend(true);
    m_port->clearError();
    // Whatever arrived before we were listening belongs to no transaction.
    m_port->clear(QSerialPort::Input);
    return true;
}

void QtSerialPort::close()
{
    if (m_port->isOpen())
        m_port->close();
}

bool QtSerialPort::isOpen() const
{
    return m_port->isOpen();
}

bool QtSerialPort::write(const QByteArray &bytes)
{
    if (!m_port->isOpen() || m_port->write(bytes) != bytes.size())
        return false;
    // Hand the bytes to the driver now rather than on the next round of
    // the event loop: every transaction waits for them.
    m_port->flush();
    return true;
}

QString QtSerialPort::deviceName() const
{
    return m_device;
}

} // namespace platform
