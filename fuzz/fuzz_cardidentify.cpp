// Whatever card is put on the reader, and whatever the reader answers: the
// card is identified as a memory card of a real size or refused, the only
// bytes written are the blank-card probe's byte 0, and reads and PSC
// presentation then cope with any reply.
#include "fuzzsupport.h"
#include "platform/memorycardchannel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <vector>

using platform::CardResult;
using Kind = platform::MemoryCardChannel::Kind;

namespace {

// Answers every call from the fuzz input: a well-formed reply with status
// 90 00, any bytes at all, or a failure code. A used-up input answers as a
// pulled card does.
class FuzzTransport final : public platform::CardTransport
{
public:
    explicit FuzzTransport(FuzzedDataProvider &input)
        : m_input(input)
    { }

    CardResult transmit(std::span<const std::uint8_t> apdu, std::span<std::uint8_t> reply,
                        std::size_t &replyLength) override
    {
        if (apdu.size() >= 5 && apdu[0] == 0xFF && apdu[1] == 0xD0)
            writes.emplace_back(apdu.begin(), apdu.end());
        if (m_input.remaining_bytes() == 0)
            return platform::cardresult::removedCard;
        std::vector<std::uint8_t> answer;
        switch (m_input.ConsumeIntegralInRange(0, 3)) {
        case 0: // the data asked for, then 90 00
            answer = m_input.ConsumeBytes<std::uint8_t>(
                    apdu.size() >= 5 && apdu[1] == 0xB0 ? (apdu[4] == 0 ? 256 : apdu[4]) : 0);
            answer.insert(answer.end(), {0x90, 0x00});
            break;
        case 1: // a PSC presentation's answer: 90 and the error counter
            answer = {0x90, m_input.ConsumeIntegral<std::uint8_t>()};
            break;
        case 2:
            answer = m_input.ConsumeBytes<std::uint8_t>(
                    m_input.ConsumeIntegralInRange<std::size_t>(0, reply.size()));
            break;
        default:
            return m_input.ConsumeIntegral<CardResult>() | 1;
        }
        replyLength = std::min(answer.size(), reply.size());
        std::copy_n(answer.begin(), replyLength, reply.begin());
        return platform::cardresult::success;
    }

    CardResult status(std::span<std::uint8_t> atr, std::size_t &atrLength) override
    {
        if (m_input.ConsumeBool())
            return platform::cardresult::removedCard;
        const std::vector<std::uint8_t> bytes = m_input.ConsumeBytes<std::uint8_t>(
                m_input.ConsumeIntegralInRange<std::size_t>(0, atr.size()));
        std::copy(bytes.begin(), bytes.end(), atr.begin());
        atrLength = bytes.size();
        return platform::cardresult::success;
    }

    std::vector<std::vector<std::uint8_t>> writes;

private:
    FuzzedDataProvider &m_input;
};

bool realCapacity(Kind kind, int capacity)
{
    switch (kind) {
    case Kind::NotUsable:
        return capacity == 0;
    case Kind::Sle4442:
        return capacity == 256;
    case Kind::I2c:
        return capacity == 8192 || capacity == 16384 || capacity == 32768 || capacity == 65536;
    }
    return false;
}

// The probe writes byte 0 flipped, then puts the old byte back.
void checkProbeWrites(const std::vector<std::vector<std::uint8_t>> &writes)
{
    fuzz::check(writes.size() <= 2, "more than the probe's two writes");
    for (const std::vector<std::uint8_t> &write : writes) {
        fuzz::check(write.size() == 6 && write[2] == 0 && write[3] == 0 && write[4] == 1,
                    "identification wrote beyond byte 0");
    }
    if (writes.size() == 2)
        fuzz::check(writes[1][5] == (writes[0][5] ^ 0xFF), "probe did not restore byte 0");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    FuzzTransport transport(input);
    platform::MemoryCardChannel channel(transport);
    channel.identify();
    fuzz::check(realCapacity(channel.kind(), channel.capacity()), "kind and capacity disagree");
    checkProbeWrites(transport.writes);
    if (channel.kind() == Kind::NotUsable)
        return 0;

    std::vector<std::uint8_t> memory(std::size_t(std::min(channel.capacity(), 600)));
    channel.readMemory(0, memory.data(), int(memory.size()));
    const std::array<std::uint8_t, 3> psc {0xFF, 0xFF, 0xFF};
    if (channel.kind() == Kind::Sle4442)
        channel.presentCode(psc.data());
    const std::array<std::uint8_t, 20> bytes {};
    channel.writeMemory(30, bytes.data(), int(bytes.size()));
    return 0;
}
