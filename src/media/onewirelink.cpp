#include "onewirelink.h"

#include "platform/serialport.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {

// Adapter commands.
constexpr char commandMode = char(0xE3);
constexpr char dataMode = char(0xE1);
constexpr char resetFlexibleSpeed = char(0xC5);

// 1-Wire commands.
constexpr char readRom = char(0x33);
constexpr char skipRom = char(0xCC);
constexpr char readMemory = char(0xF0);
constexpr char writeScratchpad = char(0x0F);
constexpr char readScratchpad = char(0xAA);
constexpr char copyScratchpad = char(0x55);
constexpr char readSlot = char(0xFF);

constexpr int romBytes = 8;
// E/S after a whole page went into the scratchpad: ending offset 31, no
// partial byte; with AA (bit 7) once the copy has been done.
constexpr std::uint8_t scratchpadFull = 0x1F;
constexpr std::uint8_t copyDone = 0x80;
// Read Scratchpad's reply: the echo of CC AA, TA1, TA2, E/S, then the data.
constexpr std::ptrdiff_t scratchpadDataOffset = 5;

// The reset reply's two low bits for a presence pulse.
constexpr int presencePulse = 1;

QByteArray byteString(std::initializer_list<char> bytes)
{
    return QByteArray(bytes.begin(), qsizetype(bytes.size()));
}

QByteArray addressBytes(int address)
{
    return byteString({char(address & 0xFF), char((address >> 8) & 0xFF)});
}

// What goes down the line to put busBytes on the bus: the switch to data
// mode, then the bytes, each 0xE3 doubled, because a single 0xE3 in data
// mode would switch the adapter back to command mode.
QByteArray inDataMode(const QByteArray &busBytes)
{
    QByteArray line(1, dataMode);
    for (char byte : busBytes) {
        line.append(byte);
        if (byte == commandMode)
            line.append(byte);
    }
    return line;
}

} // namespace

std::uint8_t oneWireCrc8(const std::uint8_t *bytes, std::size_t count)
{
    std::uint8_t crc = 0;
    for (std::size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? std::uint8_t((crc >> 1) ^ 0x8C) : std::uint8_t(crc >> 1);
    }
    return crc;
}

OneWireLink::OneWireLink(platform::SerialPort &port, QObject *parent)
    : QObject(parent)
    , Timer2(new QTimer(this))
    , m_port(port)
{
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setSingleShot(true);
    Timer2->setInterval(replyTimeoutMs);
    // A coarse timer may end the wait up to 5 % early; the adapter is given
    // its full time.
    Timer2->setTimerType(Qt::PreciseTimer);
    connect(Timer2, &QTimer::timeout, this, [this] {
        if (m_wait)
            m_wait->quit();
    });
    connect(&m_port, &platform::SerialPort::bytesReceived, this, &OneWireLink::onBytesReceived);
}

OneWireLink::~OneWireLink() = default;

bool OneWireLink::OpenPort(int portNumber)
{
    m_port.close();
    m_portNumber = portNumber;
    return m_port.open(portNumber);
}

platform::PortProblem OneWireLink::portProblem() const
{
    return m_port.problem();
}

QString OneWireLink::portDevice() const
{
    const QString device = m_port.deviceName();
    return device.isEmpty() ? QStringLiteral("COM%1").arg(m_portNumber) : device;
}

QString OneWireLink::silentAdapterReason() const
{
    return platform::serialPortReason({platform::PortFault::NoAdapter, portDevice()});
}

bool OneWireLink::isPortOpen() const
{
    return m_port.isOpen();
}

void OneWireLink::closePort()
{
    m_port.close();
}

void OneWireLink::onBytesReceived(const QByteArray &bytes)
{
    // Nothing the link sends expects more than a few dozen bytes back; what
    // does not fit is of no use and is dropped.
    for (char byte : bytes) {
        if (m_rxCount >= rxCapacity)
            break;
        m_rxBuffer[std::size_t(m_rxCount++)] = std::uint8_t(byte);
    }
    if (m_wait && m_rxCount >= m_expected)
        m_wait->quit();
}

bool OneWireLink::OWsend(const QByteArray &data, int expected)
{
    if (m_wait)
        return false;
    m_rxCount = 0;
    m_expected = expected;
    if (!m_port.write(data))
        return false;
    QEventLoop wait;
    m_wait = &wait;
    Timer2->start();
    wait.exec();
    Timer2->stop();
    m_wait = nullptr;
    return m_rxCount >= expected;
}

bool OneWireLink::exchange(const QByteArray &busBytes, int echoedBytes)
{
    if (!OWsend(inDataMode(busBytes), int(busBytes.size())))
        return false;
    for (int i = 0; i < echoedBytes; ++i) {
        if (m_rxBuffer[std::size_t(i)] != std::uint8_t(busBytes[i]))
            return false;
    }
    return true;
}

bool OneWireLink::OWreset()
{
    return OWsend(byteString({commandMode, resetFlexibleSpeed}), 1)
           && (m_rxBuffer[0] & 3) == presencePulse;
}

bool OneWireLink::OWreadSerial()
{
    QByteArray bus(1, readRom);
    bus.append(romBytes, readSlot);
    if (!exchange(bus, 1))
        return false;
    const std::uint8_t *rom = &m_rxBuffer[1];
    // A bus with nobody on it reads all ones and a shorted one all zeros;
    // only the CRC tells a real ROM from either.
    if (oneWireCrc8(rom, romBytes - 1) != rom[romBytes - 1])
        return false;
    m_familyCode = rom[0];
    for (int i = 0; i < 6; ++i)
        m_serialBytes[std::size_t(5 - i)] = rom[1 + i];
    return true;
}

std::optional<RomId> OneWireLink::presentRom()
{
    if (!OWreset() || !OWreadSerial())
        return std::nullopt;
    return RomId {m_familyCode, m_serialBytes};
}

bool OneWireLink::blockFits(int address)
{
    return address >= 0 && address + blockSize <= MemoryImage::size;
}

bool OneWireLink::OWreadblock(int address, MemoryImage &image)
{
    if (!blockFits(address))
        return false;
    QByteArray bus = byteString({skipRom, readMemory});
    bus.append(addressBytes(address));
    const int header = int(bus.size());
    bus.append(blockSize, readSlot);
    if (!exchange(bus, header))
        return false;
    std::array<std::uint8_t, blockSize> block {};
    std::copy_n(m_rxBuffer.begin() + header, blockSize, block.begin());
    // An iButton taken off in the middle of the block leaves the bus
    // reading all ones, which look like data: it must still be there.
    if (!OWreset())
        return false;
    std::copy(block.begin(), block.end(), image.bytes.begin() + address);
    return true;
}

bool OneWireLink::OWwriteblock(int address, const MemoryImage &image)
{
    if (!blockFits(address))
        return false;
    QByteArray bus = byteString({skipRom, writeScratchpad});
    bus.append(addressBytes(address));
    for (int i = 0; i < blockSize; ++i)
        bus.append(char(image[address + i]));
    if (!exchange(bus, int(bus.size())) || !OWreset())
        return false;
    if (!scratchpadHoldsBlock(address, image) || !OWreset())
        return false;
    QByteArray copy = byteString({skipRom, copyScratchpad});
    copy.append(addressBytes(address));
    copy.append(char(scratchpadFull));
    if (!exchange(copy, int(copy.size())) || !OWreset())
        return false;
    return scratchpadCopied(address);
}

// Reads the scratchpad: its target address, E/S and dataBytes of its
// data; true when the reply came and the address is that of the block at
// address and E/S is endingStatus.
bool OneWireLink::readScratchpadOf(int address, std::uint8_t endingStatus, int dataBytes)
{
    QByteArray bus = byteString({skipRom, readScratchpad});
    const int echoed = int(bus.size());
    bus.append(3 + dataBytes, readSlot);
    if (!exchange(bus, echoed))
        return false;
    const QByteArray target = addressBytes(address);
    return m_rxBuffer[std::size_t(echoed)] == std::uint8_t(target[0])
           && m_rxBuffer[std::size_t(echoed) + 1] == std::uint8_t(target[1])
           && m_rxBuffer[std::size_t(echoed) + 2] == endingStatus;
}

bool OneWireLink::scratchpadHoldsBlock(int address, const MemoryImage &image)
{
    if (!readScratchpadOf(address, scratchpadFull, blockSize))
        return false;
    const auto data = m_rxBuffer.begin() + scratchpadDataOffset;
    return std::equal(data, data + blockSize, image.bytes.begin() + address);
}

bool OneWireLink::scratchpadCopied(int address)
{
    return readScratchpadOf(address, scratchpadFull | copyDone, 0);
}
