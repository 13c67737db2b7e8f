/*
 * IButton builds the ROM from family and serial and runs the ROM-command state machine in
 * exchange(). After Skip ROM it hands each byte to the virtual function hooks. Ds1996 overrides
 * those hooks with a memory, a scratchpad and the target address and E/S fields that tie its
 * write, read and copy commands together. A reset ends any function through resetFunction().
 */
#include "ibutton.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace {

constexpr std::uint8_t released = 0xFF; // nobody pulls the bus low

// The ROM CRC as the iButton's shift register makes it, one bit at a time,
// least significant bit first (x^8 + x^5 + x^4 + 1).
std::uint8_t romCrc(const std::uint8_t *bytes, int count)
{
    // Bits are shifted in from the low end, and 0x8C is the polynomial in that bit order. The CRC
    // of the seven ROM bytes becomes the eighth, so the CRC of all eight is zero.
    std::uint8_t crc = 0;
    for (int i = 0; i < count; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            const bool feedback = ((crc ^ (bytes[i] >> bit)) & 1) != 0;
            crc >>= 1;
            if (feedback)
                crc ^= 0x8C;
        }
    }
    return crc;
}

} // namespace

IButton::IButton(std::uint8_t family, std::uint64_t serial)
{
    m_rom[0] = family;
    // Only the low 48 bits of serial are used: serial 0x112233445566 gives ROM bytes 66 55 44 33
    // 22 11 after the family.
    for (std::size_t i = 0; i < 6; ++i)
        m_rom[1 + i] = std::uint8_t(serial >> (8 * i));
    m_rom[7] = romCrc(m_rom.data(), 7);
}

void IButton::reset()
{
    // Until the first reset the state is Idle, so bytes put on the bus before it are ignored.
    m_state = State::RomCommand;
    resetFunction();
}

std::uint8_t IButton::exchange(std::uint8_t byte)
{
    switch (m_state) {
    case State::RomCommand:
        // 0x33 is Read ROM and 0xCC is Skip ROM; any other ROM command leaves the iButton idle
        // until the next reset.
        if (byte == 0x33) {
            m_state = State::ReadingRom;
            m_romIndex = 0;
        } else if (byte == 0xCC) {
            m_state = State::FunctionCommand;
        } else {
            m_state = State::Idle;
        }
        return released;
    case State::ReadingRom: {
        // The ROM byte is sent whatever the master wrote; the adapter ANDs it with the master's
        // byte, which is why reads send 0xFF.
        const std::uint8_t sent = m_rom[std::size_t(m_romIndex++)];
        if (m_romIndex == romBytes)
            m_state = State::Idle;
        return sent;
    }
    case State::FunctionCommand:
        m_state = State::Function;
        startFunction(byte);
        return released;
    case State::Function:
        return functionByte(byte);
    case State::Idle:
        break;
    }
    return released;
}

// The base has no functions, so after Skip ROM every byte is answered with all ones.
void IButton::startFunction(std::uint8_t) { }

std::uint8_t IButton::functionByte(std::uint8_t)
{
    return released;
}

void IButton::resetFunction() { }

bool IButton::parseId(const QString &text, std::uint8_t &family, std::uint64_t &serial)
{
    // The text must be seven colon-separated parts of exactly two hex digits.
    // "0C:11:22:33:44:55:66" becomes value 0x0C112233445566, family 0x0C and serial
    // 0x112233445566.
    const QStringList parts = text.split(u':');
    if (parts.size() != romBytes - 1)
        return false;
    std::uint64_t value = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const uint byte = part.toUInt(&ok, 16);
        if (!ok || part.size() != 2 || byte > 0xFF)
            return false;
        value = (value << 8) | byte;
    }
    family = std::uint8_t(value >> 48);
    serial = value & 0xFFFFFFFFFFFFULL;
    return true;
}

QString IButton::id() const
{
    // Family first, then ROM bytes 6 down to 1, so the serial prints most significant byte first
    // and parseId() reads the text back to the same ROM.
    QStringList parts {QStringLiteral("%1").arg(m_rom[0], 2, 16, QLatin1Char('0'))};
    for (int i = 6; i >= 1; --i)
        parts << QStringLiteral("%1").arg(m_rom[std::size_t(i)], 2, 16, QLatin1Char('0'));
    return parts.join(u':').toUpper();
}

Ds1996::Ds1996(std::uint64_t serial)
    : IButton(0x0C, serial)
    , memory(memorySize, 0xFF)
{ }

bool Ds1996::loadImage(const QString &path)
{
    QFile file(path);
    // A file larger than the memory, or one that fails to open, is refused and leaves the memory
    // untouched.
    if (!file.open(QIODevice::ReadOnly) || file.size() > memorySize)
        return false;
    const QByteArray bytes = file.readAll();
    std::fill(memory.begin(), memory.end(), 0xFF);
    std::copy(bytes.begin(), bytes.end(), memory.begin());
    return true;
}

bool Ds1996::saveImage(const QString &path) const
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // All 8192 bytes are written; QSaveFile replaces the file only when commit succeeds.
    file.write(reinterpret_cast<const char *>(memory.data()), qint64(memory.size()));
    return file.commit();
}

void Ds1996::startFunction(std::uint8_t command)
{
    // Each function counts its bytes from zero. An unknown command selects None, which is answered
    // with all ones.
    m_step = 0;
    switch (command) {
    case 0xF0:
        m_function = Function::ReadMemory;
        break;
    case 0x0F:
        m_function = Function::WriteScratchpad;
        break;
    case 0xAA:
        m_function = Function::ReadScratchpad;
        // Reading starts at the offset of the target address last set by Write Scratchpad.
        m_address = targetAddress & (pageSize - 1);
        break;
    case 0x55:
        m_function = Function::CopyScratchpad;
        break;
    default:
        m_function = Function::None;
    }
}

std::uint8_t Ds1996::functionByte(std::uint8_t byte)
{
    const int step = m_step++;
    switch (m_function) {
    case Function::ReadMemory:
        if (step < 2) {
            m_received[std::size_t(step)] = byte;
            // The target address is little-endian: TA1 0x20 and TA2 0x01 read from 0x0120. Reading
            // past 8191 returns 0xFF.
            m_address = m_received[0] | (m_received[1] << 8);
            return released;
        }
        return m_address < memorySize ? memory[std::size_t(m_address++)] : released;
    case Function::WriteScratchpad:
        if (step < 2) {
            m_received[std::size_t(step)] = byte;
            if (step == 1) {
                // Example: TA 0x0045 gives page 0x40, offset 5 and E/S 0x25 until data arrives.
                targetAddress = m_received[0] | (m_received[1] << 8);
                m_address = targetAddress & (pageSize - 1);
                // Nothing written yet: the partial flag stays up until a
                // whole data byte arrives, so an empty write is never copied.
                endingStatus = std::uint8_t(0x20 | m_address);
            }
        } else if (m_address < pageSize) {
            scratchpad[std::size_t(m_address)] = byte;
            // E/S becomes the last offset written, which clears the partial and copied bits. Bytes
            // beyond offset 31 are dropped.
            endingStatus = std::uint8_t(m_address++);
        }
        return released;
    case Function::ReadScratchpad:
        if (step == 0)
            return std::uint8_t(targetAddress & 0xFF);
        if (step == 1)
            return std::uint8_t(targetAddress >> 8);
        if (step == 2)
            return endingStatus;
        // After TA1, TA2 and E/S comes the scratchpad from the target offset to 31, then 0xFF.
        return m_address < pageSize ? scratchpad[std::size_t(m_address++)] : released;
    case Function::CopyScratchpad:
        if (step < 3) {
            m_received[std::size_t(step)] = byte;
            if (step == 2)
                copyWhenAuthorised(m_received);
        }
        return released;
    case Function::None:
        break;
    }
    return released;
}

void Ds1996::copyWhenAuthorised(const std::array<std::uint8_t, 3> &authorisation)
{
    // A copy only goes through when the master sends back exactly the TA1, TA2 and E/S that Read
    // Scratchpad returns.
    const bool authorised = authorisation[0] == (targetAddress & 0xFF)
                            && authorisation[1] == (targetAddress >> 8)
                            && authorisation[2] == endingStatus;
    const bool partial = (endingStatus & 0x20) != 0;
    // Example: TA 0x0045 and E/S 7 copy offsets 5 to 7 into memory 69 to 71.
    const int page = targetAddress & ~(pageSize - 1);
    if (!authorised || partial || page >= memorySize)
        return;
    const int first = targetAddress & (pageSize - 1);
    const int last = endingStatus & (pageSize - 1);
    for (int offset = first; offset <= last; ++offset)
        memory.at(std::size_t(page) + std::size_t(offset)) = scratchpad.at(std::size_t(offset));
    // The copied bit changes E/S, so the same authorisation sent again no longer matches.
    endingStatus |= 0x80;
}

void Ds1996::resetFunction()
{
    m_function = Function::None;
}
