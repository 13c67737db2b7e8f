#pragma once

#include "memorycardlibrary.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

// The two calls on a connected card that everything else goes through: an
// APDU sent and its reply, and the card's ATR. PcscMemoryCards passes them to
// pcsc-lite; the fuzz target answers them with its own bytes.
class CardTransport
{
public:
    virtual ~CardTransport() = default;
    // Sends apdu; the reply (data and status bytes) goes to the start of
    // reply and its size to replyLength. A PC/SC result code.
    virtual CardResult transmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> reply,
                                std::size_t &replyLength)
            = 0;
    // The card's answer to reset, in atr, its size in atrLength.
    virtual CardResult status(std::span<std::uint8_t> atr, std::size_t &atrLength) = 0;
};

// The class-FF pseudo-APDUs of synchronous memory cards (SLE4442, I2C 24Cxx)
// over one card connection: which card it is, reads and writes in the chunks
// readers take, and the SLE4442's PSC.
class MemoryCardChannel
{
public:
    enum class Kind { NotUsable, Sle4442, I2c };

    explicit MemoryCardChannel(CardTransport &transport);

    // Finds the card's kind and capacity from its ATR and its answers; a card
    // that does not answer as a memory card stays NotUsable.
    void identify();
    Kind kind() const { return m_kind; }
    int capacity() const { return m_capacity; }

    CardResult readMemory(int address, std::uint8_t *buffer, int count) const;
    // An SLE4442 write is read back: the card drops writes silently.
    CardResult writeMemory(int address, const std::uint8_t *bytes, int count) const;
    CardResult presentCode(const std::uint8_t *pin) const;
    // Sets a new PSC; the old one must have been presented.
    CardResult changeCode(const std::uint8_t *newPin) const;
    // The SLE4442's security memory: the error counter (one bit per try
    // left), then the PSC, which reads as zeros until it is presented.
    static constexpr int securityMemorySize = 4;
    CardResult readSecurityMemory(std::uint8_t *buffer, int count) const;

    // The largest ATR pcsc-lite reports.
    static constexpr std::size_t maxAtrSize = 33;

private:
    struct Response
    {
        CardResult result = cardresult::success;
        std::vector<std::uint8_t> data; // without the status bytes
    };

    // Sends one pseudo-APDU; anything but data followed by 90 00 fails.
    Response transmit(std::vector<std::uint8_t> apdu) const;
    Response readChunk(int address, int count) const;
    CardResult writeChunk(int address, const std::uint8_t *bytes, int count) const;
    bool selectCardType(std::uint8_t type) const;
    std::optional<int> i2cCapacity() const;
    std::optional<int> probeBlankCapacity(std::uint8_t oldByte) const;

    CardTransport &m_transport;
    Kind m_kind = Kind::NotUsable;
    int m_capacity = 0;
};

} // namespace platform
