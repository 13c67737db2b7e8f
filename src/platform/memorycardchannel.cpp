#include "memorycardchannel.h"

#include <algorithm>
#include <array>

namespace platform {

using namespace cardresult;

namespace {

// Pseudo-APDU data limits of the readers: reads up to 256 bytes (Le 00),
// writes up to 255 (Lc is one byte).
constexpr int maxReadChunk = 256;
constexpr int maxWriteChunk = 255;
constexpr std::uint8_t selectSle4442 = 0x06;
constexpr std::uint8_t selectLargeI2c = 0x02;
constexpr int sleSize = 256;
constexpr int i2cMaxSize = 65536;
// The bytes compared to find where an I2C card's addresses wrap around.
constexpr int probeLength = 64;
constexpr std::array<int, 3> wrapCandidates {8192, 16384, 32768};
constexpr std::array<std::uint8_t, 4> sle4442Atr {0xA2, 0x13, 0x10, 0x91};
constexpr std::uint8_t codeAccepted = 0x07;

} // namespace

MemoryCardChannel::MemoryCardChannel(CardTransport &transport)
    : m_transport(transport)
{ }

void MemoryCardChannel::identify()
{
    std::array<std::uint8_t, maxAtrSize> atr {};
    std::size_t atrLength = atr.size();
    if (m_transport.status(atr, atrLength) != success)
        return;
    const auto atrEnd = atr.begin() + std::min(atrLength, atr.size());
    if (std::search(atr.begin(), atrEnd, sle4442Atr.begin(), sle4442Atr.end()) != atrEnd) {
        if (selectCardType(selectSle4442) && readChunk(0, 1).result == success) {
            m_kind = Kind::Sle4442;
            m_capacity = sleSize;
        }
        return;
    }
    if (!selectCardType(selectLargeI2c))
        return;
    if (const std::optional<int> capacity = i2cCapacity()) {
        m_kind = Kind::I2c;
        m_capacity = *capacity;
    }
}

CardResult MemoryCardChannel::readMemory(int address, std::uint8_t *buffer, int count) const
{
    for (int done = 0; done < count;) {
        const int chunk = std::min(maxReadChunk, count - done);
        const Response response = readChunk(address + done, chunk);
        if (response.result != success)
            return response.result;
        std::copy(response.data.begin(), response.data.end(), buffer + done);
        done += chunk;
    }
    return success;
}

CardResult MemoryCardChannel::writeMemory(int address, const std::uint8_t *bytes, int count) const
{
    for (int done = 0; done < count;) {
        const int chunk = std::min(maxWriteChunk, count - done);
        if (const CardResult rv = writeChunk(address + done, bytes + done, chunk); rv != success)
            return rv;
        done += chunk;
    }
    if (m_kind != Kind::Sle4442)
        return success;
    // An SLE4442 ignores writes to protected bytes, and all writes before an
    // accepted PSC, while the reader still answers 90 00: only reading the
    // bytes back tells whether the write happened.
    std::array<std::uint8_t, sleSize> written {};
    if (const CardResult rv = readMemory(address, written.data(), count); rv != success)
        return rv;
    return std::equal(bytes, bytes + count, written.begin()) ? success : notTransacted;
}

CardResult MemoryCardChannel::presentCode(const std::uint8_t *pin) const
{
    const std::array<std::uint8_t, 8> apdu {0xFF, 0x20, 0x00, 0x00, 0x03, pin[0], pin[1], pin[2]};
    std::array<std::uint8_t, 2> received {};
    std::size_t receivedLength = received.size();
    if (const CardResult rv = m_transport.transmit(apdu, received, receivedLength); rv != success)
        return rv;
    // 90 EC: EC is the error counter left after the presentation.
    if (receivedLength != 2 || received[0] != 0x90)
        return notTransacted;
    if (received[1] == codeAccepted)
        return success;
    return received[1] == 0x00 ? chvBlocked : wrongChv;
}

CardResult MemoryCardChannel::changeCode(const std::uint8_t *newPin) const
{
    return transmit({0xFF, 0xD2, 0x00, 0x01, 0x03, newPin[0], newPin[1], newPin[2]}).result;
}

CardResult MemoryCardChannel::readSecurityMemory(std::uint8_t *buffer, int count) const
{
    const Response response = transmit({0xFF, 0xB1, 0x00, 0x00, 0x00});
    if (response.result != success)
        return response.result;
    if (int(response.data.size()) < count)
        return notTransacted;
    std::copy_n(response.data.begin(), count, buffer);
    return success;
}

MemoryCardChannel::Response MemoryCardChannel::transmit(std::vector<std::uint8_t> apdu) const
{
    Response response;
    std::array<std::uint8_t, maxReadChunk + 2> received {};
    std::size_t receivedLength = received.size();
    if (const CardResult rv = m_transport.transmit(apdu, received, receivedLength); rv != success) {
        response.result = rv;
        return response;
    }
    // A card pulled in the middle of a command can leave an empty answer
    // with a success code: without its status bytes the command failed.
    if (receivedLength < 2 || receivedLength > received.size()
        || received[receivedLength - 2] != 0x90 || received[receivedLength - 1] != 0x00) {
        response.result = notTransacted;
        return response;
    }
    response.data.assign(received.begin(), received.begin() + (receivedLength - 2));
    return response;
}

MemoryCardChannel::Response MemoryCardChannel::readChunk(int address, int count) const
{
    Response response = transmit(
            {0xFF, 0xB0, std::uint8_t(address >> 8), std::uint8_t(address), std::uint8_t(count)});
    if (response.result == success && int(response.data.size()) != count)
        response.result = notTransacted;
    return response;
}

CardResult MemoryCardChannel::writeChunk(int address, const std::uint8_t *bytes, int count) const
{
    std::vector<std::uint8_t> apdu {0xFF, 0xD0, std::uint8_t(address >> 8), std::uint8_t(address),
                                    std::uint8_t(count)};
    apdu.insert(apdu.end(), bytes, bytes + count);
    return transmit(std::move(apdu)).result;
}

bool MemoryCardChannel::selectCardType(std::uint8_t type) const
{
    return transmit({0xFF, 0xA4, 0x00, 0x00, 0x01, type}).result == success;
}

std::optional<int> MemoryCardChannel::i2cCapacity() const
{
    // The chip ignores the address bits above its size, so the bytes at 0
    // show through again at the capacity.
    const Response head = readChunk(0, probeLength);
    if (head.result != success)
        return std::nullopt;
    const bool blank = std::all_of(head.data.begin(), head.data.end(),
                                   [&](std::uint8_t byte) { return byte == head.data.front(); });
    if (blank)
        return probeBlankCapacity(head.data.front());
    for (const int candidate : wrapCandidates) {
        const Response there = readChunk(candidate, probeLength);
        if (there.result != success)
            return std::nullopt;
        if (there.data == head.data)
            return candidate;
    }
    return i2cMaxSize;
}

std::optional<int> MemoryCardChannel::probeBlankCapacity(std::uint8_t oldByte) const
{
    // Only a blank card is probed by writing, and only byte 0, which belongs
    // to no format marker: a card pulled mid-probe is still a blank card.
    const std::uint8_t marker = oldByte ^ 0xFF;
    if (writeChunk(0, &marker, 1) != success)
        return std::nullopt;
    std::optional<int> capacity = i2cMaxSize;
    for (const int candidate : wrapCandidates) {
        const Response there = readChunk(candidate, 1);
        if (there.result != success) {
            capacity.reset();
            break;
        }
        if (there.data.front() == marker) {
            capacity = candidate;
            break;
        }
    }
    if (writeChunk(0, &oldByte, 1) != success)
        return std::nullopt;
    return capacity;
}

} // namespace platform
