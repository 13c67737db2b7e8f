#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A synchronous memory card behind a PC/SC contact reader, as the reader's
// class-FF pseudo-APDUs see it: an I2C 24Cxx EEPROM (addresses wrap modulo
// the capacity), an SLE4442 (PSC, error counter, protected bytes), or a
// processor card that refuses the memory-card commands. Safe to use from
// the thread that serves vpcd and the thread that inspects the card.
class VirtualCard
{
public:
    enum class Kind { I2c, Sle4442, Processor };
    using Bytes = std::vector<std::uint8_t>;
    using Code = std::array<std::uint8_t, 3>;

    // A blank card: every byte 0xFF, an SLE4442 with the PSC FF FF FF.
    // capacity applies to I2C cards (8192, 16384, 32768 or 65536).
    explicit VirtualCard(Kind kind, int capacity = 0);
    VirtualCard(const VirtualCard &) = delete;
    VirtualCard &operator=(const VirtualCard &) = delete;

    Kind kind() const { return m_kind; }
    int capacity() const { return int(m_memory.size()); }

    Bytes memory() const;
    void setMemory(int address, const Bytes &bytes);
    // An image file holds the memory from address 0; a shorter file leaves
    // the rest as it is. False, with the reason, when it cannot be used.
    bool loadImage(const std::string &path, std::string &error);
    bool saveImage(const std::string &path, std::string &error) const;

    Bytes atr() const;
    void setAtr(const Bytes &atr);

    // SLE4442 security: the code, the tries left (3 = none burnt, 0 =
    // locked for good) and the bytes of the first 32 protected for good.
    Code psc() const;
    void setPsc(const Code &code);
    int triesLeft() const;
    void setTriesLeft(int tries);
    void protectByte(int address);

    // Faults on demand: after this many more write commands (memory or PSC)
    // the card is pulled out in the middle of the next one, before the chip
    // takes it or after, with only the answer lost; reads fail.
    enum class PullMoment { BeforeWrite, AfterWrite };
    void pullAfterWrites(int writes, PullMoment moment = PullMoment::BeforeWrite);
    void failReads(bool fail);

    int apduCount() const;

    // The vpcd side.
    void powerOff();
    void powerOn();
    // The response APDU, or nothing when the card is pulled mid-command.
    std::optional<Bytes> process(const Bytes &apdu);

private:
    Bytes answer(const Bytes &apdu);
    Bytes read(int address, int count) const;
    Bytes write(int address, const std::uint8_t *bytes, int count);
    Bytes presentCode(const std::uint8_t *code);
    Bytes changeCode(const std::uint8_t *code);
    Bytes securityMemory() const;
    std::uint8_t errorCounterBits() const;
    bool commandPullsCard(const Bytes &apdu);

    mutable std::mutex m_mutex;
    const Kind m_kind;
    Bytes m_memory;
    Bytes m_atr;
    Code m_psc {0xFF, 0xFF, 0xFF};
    int m_triesLeft = 3;
    std::array<bool, 32> m_protected {};
    bool m_codeAccepted = false;
    bool m_typeSelected = false;
    std::optional<int> m_writesBeforePull;
    PullMoment m_pullMoment = PullMoment::BeforeWrite;
    bool m_failReads = false;
    int m_apduCount = 0;
};
