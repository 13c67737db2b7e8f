#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// 32-bit result codes of the PC/SC and memory-card calls; 0 is success.
using CardResult = std::uint32_t;
// PC/SC contexts, memory-card contexts and card connections alike.
using CardHandle = std::int64_t;

// The memory zones of MCardReadMemory.
inline constexpr std::uint8_t mainMemory = 0;
inline constexpr std::uint8_t securityMemory = 1;

namespace cardresult {
constexpr CardResult success = 0;
// A card is in the reader but cannot be used as a memory card.
constexpr CardResult cardNotUsable = 0xA0100805;
// The PC/SC codes this layer returns itself, with pcsc-lite's values.
constexpr CardResult invalidHandle = 0x80100003;
constexpr CardResult invalidParameter = 0x80100004;
constexpr CardResult insufficientBuffer = 0x80100008;
constexpr CardResult unknownReader = 0x80100009;
constexpr CardResult sharingViolation = 0x8010000B;
constexpr CardResult noSmartcard = 0x8010000C;
constexpr CardResult notTransacted = 0x80100016;
constexpr CardResult readerUnavailable = 0x80100017;
constexpr CardResult noService = 0x8010001D;
constexpr CardResult serviceStopped = 0x8010001E;
constexpr CardResult noAccess = 0x80100027;
constexpr CardResult noReadersAvailable = 0x8010002E;
constexpr CardResult unsupportedFeature = 0x80100022;
constexpr CardResult unresponsiveCard = 0x80100066;
constexpr CardResult unpoweredCard = 0x80100067;
constexpr CardResult removedCard = 0x80100069;
constexpr CardResult securityViolation = 0x8010006A;
constexpr CardResult wrongChv = 0x8010006B;
constexpr CardResult chvBlocked = 0x8010006C;
} // namespace cardresult

// What a reader shows now, as SCardGetStatusChange reports it.
struct ReaderStatus
{
    bool present = false; // a card is in it
    bool exclusive = false; // another program holds the card for itself
    bool mute = false; // the card does not answer
    std::vector<std::uint8_t> atr; // the card's answer to reset
};

// The PC/SC resource manager and a memory-card library, call for call, with
// their arguments and result codes. The card reader service holds two of
// them: one for SCM readers and one for CHIPDRIVE readers.
class MemoryCardLibrary
{
public:
    virtual ~MemoryCardLibrary() = default;

    virtual CardResult SCardEstablishContext(std::uint32_t scope, CardHandle &context) = 0;
    // Fills buffer with the reader names, each ended by a NUL, the list ended
    // by one more NUL; length is the buffer size in, the used size out.
    virtual CardResult SCardListReadersA(CardHandle context, char *buffer, std::uint32_t &length)
            = 0;
    virtual CardResult SCardReleaseContext(CardHandle context) = 0;
    // The state of one listed reader now, without waiting.
    virtual CardResult SCardGetStatusChangeA(CardHandle context, const char *readerName,
                                             ReaderStatus &status)
            = 0;

    virtual CardResult MCardInitialize(CardHandle scardContext, const char *readerName,
                                       CardHandle &mcardContext, std::uint32_t &version)
            = 0;
    virtual CardResult MCardShutdown(CardHandle mcardContext) = 0;
    virtual CardResult MCardConnect(CardHandle mcardContext, std::uint32_t connectMode,
                                    std::uint8_t cardType, CardHandle &card)
            = 0;
    virtual CardResult MCardDisconnect(CardHandle card, std::uint32_t disposition) = 0;
    // length: the buffer size in, the size of the attribute out.
    virtual CardResult MCardGetAttrib(CardHandle card, std::uint32_t attribute,
                                      std::uint8_t *buffer, std::uint32_t &length)
            = 0;
    // length: the bytes wanted (or given) in, the bytes read (or written) out.
    // Zone 0 is the main memory; zone 1 (reads only) an SLE4442's security
    // memory: its error counter, then its PSC.
    virtual CardResult MCardReadMemory(CardHandle card, std::uint8_t zone, std::uint32_t offset,
                                       std::uint8_t *buffer, std::uint32_t &length)
            = 0;
    virtual CardResult MCardWriteMemory(CardHandle card, std::uint8_t zone, std::uint32_t offset,
                                        const std::uint8_t *bytes, std::uint32_t &length)
            = 0;
    virtual CardResult MCardVerifyPIN(CardHandle card, std::uint8_t pinId, const std::uint8_t *pin,
                                      std::uint8_t length)
            = 0;
    virtual CardResult MCardChangePIN(CardHandle card, std::uint8_t pinId,
                                      const std::uint8_t *oldPin, std::uint8_t oldLength,
                                      const std::uint8_t *newPin, std::uint8_t newLength)
            = 0;
    // 0 while the card that was connected is still in the reader. state: 1
    // when a card is in, and in the high word the reader's count of
    // insertions and removals, which differs for every card put in.
    virtual CardResult MCardWaitForCardState(CardHandle mcardContext, std::uint32_t expectedState,
                                             std::uint32_t &state, std::uint32_t timeoutMs)
            = 0;

    // Why the card that MCardConnect last called not usable could not be
    // powered (the PC/SC result, e.g. held by another program); 0 when it
    // was powered and only its contents did not fit.
    virtual CardResult cardPowerResult() const { return cardresult::success; }
};

} // namespace platform
