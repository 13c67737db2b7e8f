#pragma once

#include "platform/memoryimage.h"
#include "platform/readerfaults.h"

#include <QByteArray>
#include <QObject>

#include <array>
#include <cstdint>
#include <optional>

namespace platform {
class SerialPort;
}
class QEventLoop;
class QTimer;

// The ROM of one iButton: what tells it from any other.
struct RomId
{
    int familyCode = 0;
    std::array<std::uint8_t, 6> serialBytes {}; // most significant first
    bool operator==(const RomId &) const = default;
};

// The byte-level link to the DS2480B serial 1-Wire adapter and the 1-Wire
// transactions the program makes with iButtons. Each transaction sends its
// bytes and waits in a local event loop until the reply is complete or the
// reply time-out (Timer2) ends, so the rest of the program runs on and the
// CPU stays idle while the adapter works. Results are Booleans: the caller
// chooses what to tell the user.
//
// The link carries one transaction at a time. Every transaction that
// addresses the bus expects the caller to have reset the bus (OWreset)
// just before it.
class OneWireLink : public QObject
{
    Q_OBJECT
public:
    OneWireLink(platform::SerialPort &port, QObject *parent = nullptr);
    ~OneWireLink() override;

    static constexpr int rxCapacity = 16001;
    static constexpr int replyTimeoutMs = 200;
    static constexpr int blockSize = 32;

    // Closes the port if it is open and opens port portNumber; true when it
    // is open.
    bool OpenPort(int portNumber);
    bool isPortOpen() const;
    void closePort();
    // Why the port failed to open, or closed itself since.
    platform::PortProblem portProblem() const;
    // The device of the port, or COMn before it was first opened.
    QString portDevice() const;
    // The reason to give when the port is open but nothing answers on it.
    QString silentAdapterReason() const;

    // Sends data and waits until expected reply bytes have arrived or the
    // reply time-out has passed; true when they arrived. The reply is in
    // rxBuffer()/rxCount(), counted afresh from this send. False at once,
    // with the buffer left alone, while another send is waiting.
    bool OWsend(const QByteArray &data, int expected);

    // A bus reset; true when an iButton answered with a presence pulse.
    bool OWreset();
    // Reads the ROM of the one iButton on the bus into familyCode() and
    // serialBytes(); false (and both unchanged) unless the ROM's CRC holds.
    bool OWreadSerial();
    // Resets the bus and reads the ROM of the iButton on it; nothing when
    // none answers. An action that asks a question before it writes
    // compares the ROMs read before and after it.
    std::optional<RomId> presentRom();
    // Reads the 32 bytes at iButton address into image at the same
    // address. The iButton must still answer a reset afterwards, so a
    // block cut short by its removal is not taken; the image is untouched
    // on failure.
    bool OWreadblock(int address, MemoryImage &image);
    // Writes the 32 bytes of image at address (a multiple of 32)
    // to the iButton through its scratchpad. True only when the scratchpad
    // held exactly that address and those bytes before the copy was
    // authorised, and the scratchpad's AA flag then showed the copy done.
    bool OWwriteblock(int address, const MemoryImage &image);

    // True while a send waits for its reply.
    bool isWaiting() const { return m_wait != nullptr; }

    int familyCode() const { return m_familyCode; }
    // The 48-bit serial number, most significant byte first.
    const std::array<std::uint8_t, 6> &serialBytes() const { return m_serialBytes; }
    const std::array<std::uint8_t, rxCapacity> &rxBuffer() const { return m_rxBuffer; }
    int rxCount() const { return m_rxCount; }

    // The reply time-out: single-shot, started by every send.
    QTimer *const Timer2;

private:
    void onBytesReceived(const QByteArray &bytes);
    // Sends bus bytes in data mode and waits for one reply byte per bus
    // byte; true when all arrived and the bytes at the given positions
    // came back as sent (a written byte reads back from the bus unchanged).
    bool exchange(const QByteArray &busBytes, int echoedBytes);
    bool readScratchpadOf(int address, std::uint8_t endingStatus, int dataBytes);
    bool scratchpadHoldsBlock(int address, const MemoryImage &image);
    bool scratchpadCopied(int address);
    static bool blockFits(int address);

    platform::SerialPort &m_port;
    std::array<std::uint8_t, rxCapacity> m_rxBuffer {};
    int m_rxCount = 0;
    int m_expected = 0;
    int m_familyCode = 0;
    std::array<std::uint8_t, 6> m_serialBytes {};
    QEventLoop *m_wait = nullptr;
    int m_portNumber = 0;
};

// The 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1) of bytes, as iButton ROM codes
// carry it.
std::uint8_t oneWireCrc8(const std::uint8_t *bytes, std::size_t count);
