/*
 * take() routes each byte by mode: command bytes go to commandByte(), and data bytes go to
 * busByte(), which passes them to the iButton and ANDs in its answer as the bus would. The fault
 * setters only change fields that these and loseContact() read, so they act from the next byte on.
 */
#include "ds2480adapter.h"

#include "ibutton.h"

namespace {

constexpr std::uint8_t toCommandMode = 0xE3;
constexpr std::uint8_t toDataMode = 0xE1;

// Reset reply: chip revision bits over the bus result in the two low bits.
constexpr std::uint8_t resetReplyBase = 0xCC;
// These are the low two bits of the reset reply. With the base, a present iButton answers 0xCD, an
// alarming one 0xCE, an empty bus 0xCF and a short 0xCC.
constexpr std::uint8_t busShorted = 0;
constexpr std::uint8_t presencePulse = 1;
constexpr std::uint8_t alarmingPresence = 2;
constexpr std::uint8_t noPresence = 3;

bool isResetCommand(std::uint8_t byte)
{
    return (byte & 0xF3) == 0xC1; // C1, C5, C9, CD: reset at any speed
}

} // namespace

Ds2480Adapter::Ds2480Adapter(QObject *parent)
    : QObject(parent)
{ }

void Ds2480Adapter::touch(IButton &button)
{
    m_button = &button;
    m_outOfContact = false;
}

void Ds2480Adapter::remove()
{
    m_button = nullptr;
}

// A count of zero takes the iButton off at once, without iButtonLeft. touch() and remove() leave a
// pending count as it is.
void Ds2480Adapter::leaveAfter(int busBytes, Counted counted)
{
    m_leaveAfter = busBytes;
    m_counted = counted;
    m_bounce = false;
    if (busBytes == 0)
        remove();
}

void Ds2480Adapter::bounceAfter(int busBytes)
{
    m_leaveAfter = busBytes;
    m_counted = Counted::BusBytes;
    m_bounce = true;
    // Zero puts the iButton out of contact at once, and the next reset brings it back.
    m_outOfContact = busBytes == 0;
}

std::optional<std::uint8_t> Ds2480Adapter::take(std::uint8_t byte)
{
    // A silent adapter also keeps its mode, so the byte changes nothing.
    if (m_silent)
        return std::nullopt;
    switch (m_mode) {
    case Mode::Calibration:
        m_mode = Mode::Command;
        return std::nullopt;
    case Mode::Command:
        return commandByte(byte);
    case Mode::Data:
        if (byte == toCommandMode) {
            m_mode = Mode::DataEscape;
            return std::nullopt;
        }
        return busByte(byte);
    // Any byte but a second E3 is already the first command byte.
    case Mode::DataEscape:
        if (byte == toCommandMode) {
            m_mode = Mode::Data;
            return busByte(byte);
        }
        m_mode = Mode::Command;
        return commandByte(byte);
    }
    return std::nullopt;
}

std::optional<std::uint8_t> Ds2480Adapter::commandByte(std::uint8_t byte)
{
    if (byte == toDataMode) {
        m_mode = Mode::Data;
        return std::nullopt;
    }
    if (!isResetCommand(byte))
        return std::nullopt;
    std::uint8_t result = noPresence;
    if (m_shorted) {
        result = busShorted;
    } else if (m_button) {
        // A reset pulse restores the contact of a bounced iButton.
        m_outOfContact = false;
        m_button->reset();
        result = m_alarming ? alarmingPresence : presencePulse;
    }
    return std::uint8_t(resetReplyBase | result);
}

std::uint8_t Ds2480Adapter::busByte(std::uint8_t byte)
{
    if (m_shorted)
        return 0x00;
    std::uint8_t onBus = byte;
    if (m_button && !m_outOfContact) {
        // This is judged before the exchange: with FunctionBytes the Skip ROM byte is not counted,
        // but the function command after it is.
        const bool counted = m_counted == Counted::BusBytes || m_button->functionAddressed();
        onBus &= m_button->exchange(byte);
        if (counted && m_leaveAfter > 0 && --m_leaveAfter == 0)
            loseContact();
    }
    return onBus;
}

void Ds2480Adapter::loseContact()
{
    // -1 disarms the count, so contact is lost only once per leaveAfter or bounceAfter.
    m_leaveAfter = -1;
    if (m_bounce) {
        m_outOfContact = true;
        return;
    }
    m_button = nullptr;
    Q_EMIT iButtonLeft();
}
