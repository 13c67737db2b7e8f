#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// An iButton on the emulated 1-Wire bus, at byte level: after a reset it
// takes a ROM command, and for every byte the master puts on the bus it
// answers the byte it drives onto it. Where it does not send it drives
// nothing (all ones), so the bus reads back what the master wrote.
class IButton
{
public:
    static constexpr int romBytes = 8;

    // family: the ROM's first byte; serial: the 48-bit serial number.
    IButton(std::uint8_t family, std::uint64_t serial);
    virtual ~IButton() = default;
    IButton(const IButton &) = delete;
    IButton &operator=(const IButton &) = delete;

    // The ROM as it goes on the bus: family, serial least significant byte
    // first, CRC-8 of those seven bytes.
    const std::array<std::uint8_t, romBytes> &rom() const { return m_rom; }

    // A reset pulse: any command in progress ends.
    void reset();
    // The master wrote byte (0xFF for read slots); the result is what this
    // iButton drives during those eight slots.
    std::uint8_t exchange(std::uint8_t byte);
    // Addressed by Skip ROM: the bytes that follow are the device's own
    // commands and memory, not its ROM.
    bool functionAddressed() const
    {
        return m_state == State::FunctionCommand || m_state == State::Function;
    }

    // Reads "0C:11:22:33:44:55:66" (family, then the serial most
    // significant byte first) into family and serial; false when the text
    // is not seven hexadecimal bytes.
    static bool parseId(const QString &text, std::uint8_t &family, std::uint64_t &serial);
    QString id() const;

protected:
    // After Skip ROM: the device's own commands. The default has none.
    virtual void startFunction(std::uint8_t command);
    virtual std::uint8_t functionByte(std::uint8_t byte);
    virtual void resetFunction();

private:
    enum class State { RomCommand, ReadingRom, FunctionCommand, Function, Idle };
    State m_state = State::Idle;
    int m_romIndex = 0;
    std::array<std::uint8_t, romBytes> m_rom {};
};

// An identity iButton (family 01): a ROM and nothing else.
class Ds1990a final : public IButton
{
public:
    explicit Ds1990a(std::uint64_t serial)
        : IButton(0x01, serial)
    { }
};

// A 64-kbit memory iButton (family 0C): 8192 bytes in pages of 32, written
// through a 32-byte scratchpad and an authorised copy.
class Ds1996 final : public IButton
{
public:
    static constexpr int memorySize = 8192;
    static constexpr int pageSize = 32;

    explicit Ds1996(std::uint64_t serial);

    std::vector<std::uint8_t> memory;
    std::array<std::uint8_t, pageSize> scratchpad {};
    int targetAddress = 0;
    std::uint8_t endingStatus = 0; // E/S: AA bit 7, PF bit 5, ending offset bits 0..4

    // The memory from and to a file of up to 8192 bytes (a shorter file
    // fills the start of the memory, the rest reads as 0xFF).
    bool loadImage(const QString &path);
    bool saveImage(const QString &path) const;

protected:
    void startFunction(std::uint8_t command) override;
    std::uint8_t functionByte(std::uint8_t byte) override;
    void resetFunction() override;

private:
    enum class Function { None, ReadMemory, WriteScratchpad, ReadScratchpad, CopyScratchpad };
    void copyWhenAuthorised(const std::array<std::uint8_t, 3> &authorisation);

    Function m_function = Function::None;
    int m_step = 0; // bytes of the current command received after its code
    int m_address = 0; // address being read, or scratchpad offset being filled/read
    std::array<std::uint8_t, 3> m_received {}; // TA1, TA2 (and E/S for a copy)
};
