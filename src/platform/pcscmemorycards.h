/*
 * Declares the memory-card library's calls, which mirror the PC/SC and memory-card call set:
 * handles go in, a CardResult comes back, and outputs go through reference parameters. A context
 * from MCardInitialize is a key into m_readers, which holds the PC/SC context and reader name
 * behind it. A card handle leads through connection() and channel() to the single optional
 * Connection. That Connection pairs a PcscTransport making the pcsc-lite calls with a
 * MemoryCardChannel constructed over it.
 */
#pragma once

#include "memorycardchannel.h"
#include "memorycardlibrary.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

// The memory-card library over pcsc-lite, for contact readers that take the
// class-FF pseudo-APDUs of synchronous memory cards (SLE4442, I2C 24Cxx).
//
// A card is identified once per insertion, known by the reader's event
// count: later connects to the same card reuse the open connection, because
// selecting the card type again powers the card down and up, and an SLE4442
// then forgets an accepted PSC. The library holds at most one connection.
class PcscMemoryCards final : public platform::MemoryCardLibrary
{
public:
    PcscMemoryCards() = default;
    ~PcscMemoryCards() override;
    PcscMemoryCards(const PcscMemoryCards &) = delete;
    PcscMemoryCards &operator=(const PcscMemoryCards &) = delete;

    platform::CardResult SCardEstablishContext(std::uint32_t scope,
                                               platform::CardHandle &context) override;
    platform::CardResult SCardListReadersA(platform::CardHandle context, char *buffer,
                                           std::uint32_t &length) override;
    platform::CardResult SCardReleaseContext(platform::CardHandle context) override;
    platform::CardResult SCardGetStatusChangeA(platform::CardHandle context, const char *readerName,
                                               platform::ReaderStatus &status) override;

    platform::CardResult MCardInitialize(platform::CardHandle scardContext, const char *readerName,
                                         platform::CardHandle &mcardContext,
                                         std::uint32_t &version) override;
    platform::CardResult MCardShutdown(platform::CardHandle mcardContext) override;
    platform::CardResult MCardConnect(platform::CardHandle mcardContext, std::uint32_t connectMode,
                                      std::uint8_t cardType, platform::CardHandle &card) override;
    platform::CardResult MCardDisconnect(platform::CardHandle card,
                                         std::uint32_t disposition) override;
    platform::CardResult MCardGetAttrib(platform::CardHandle card, std::uint32_t attribute,
                                        std::uint8_t *buffer, std::uint32_t &length) override;
    platform::CardResult MCardReadMemory(platform::CardHandle card, std::uint8_t zone,
                                         std::uint32_t offset, std::uint8_t *buffer,
                                         std::uint32_t &length) override;
    platform::CardResult MCardWriteMemory(platform::CardHandle card, std::uint8_t zone,
                                          std::uint32_t offset, const std::uint8_t *bytes,
                                          std::uint32_t &length) override;
    platform::CardResult MCardVerifyPIN(platform::CardHandle card, std::uint8_t pinId,
                                        const std::uint8_t *pin, std::uint8_t length) override;
    platform::CardResult MCardChangePIN(platform::CardHandle card, std::uint8_t pinId,
                                        const std::uint8_t *oldPin, std::uint8_t oldLength,
                                        const std::uint8_t *newPin,
                                        std::uint8_t newLength) override;
    platform::CardResult MCardWaitForCardState(platform::CardHandle mcardContext,
                                               std::uint32_t expectedState, std::uint32_t &state,
                                               std::uint32_t timeoutMs) override;
    platform::CardResult cardPowerResult() const override { return m_powerResult; }

private:
    struct Reader
    {
        platform::CardHandle scardContext;
        std::string name;
    };

    // The pcsc-lite calls on one connected card.
    class PcscTransport final : public platform::CardTransport
    {
    public:
        // Wraps an already connected pcsc-lite card handle and the protocol agreed for it; both
        // are const, so they stay fixed for the transport's life.
        PcscTransport(std::intptr_t scardHandle, std::uint32_t protocol);
        platform::CardResult transmit(std::span<const std::uint8_t> apdu,
                                      std::span<std::uint8_t> reply,
                                      std::size_t &replyLength) override;
        platform::CardResult status(std::span<std::uint8_t> atr, std::size_t &atrLength) override;

        const std::intptr_t scardHandle; // 0 when the card could not even be powered
        const std::uint32_t protocol;
    };

    // One connected card with the reader context and event count it was made under. Copying is
    // deleted, so it can only be built in place inside m_connection.
    struct Connection
    {
        Connection(platform::CardHandle readerContext, std::uint32_t eventCount,
                   std::intptr_t scardHandle, std::uint32_t protocol);
        Connection(const Connection &) = delete;
        Connection &operator=(const Connection &) = delete;

        platform::CardHandle handle = 0;
        const platform::CardHandle readerContext;
        // The reader's event count at connect time; a later connect that finds the same count is
        // the same insertion and reuses this connection.
        const std::uint32_t eventCount;
        PcscTransport transport;
        // Built from transport, which only works because transport is declared just above: members
        // are initialized in declaration order, so moving this line up would hand the channel an
        // unbuilt transport.
        platform::MemoryCardChannel channel {transport};
    };

    // Filled by readerState(); its eventCount is what gets compared with Connection::eventCount.
    struct ReaderState
    {
        bool present = false;
        std::uint32_t eventCount = 0;
    };

    const Reader *reader(platform::CardHandle mcardContext) const;
    Connection *connection(platform::CardHandle card);
    const platform::MemoryCardChannel *channel(platform::CardHandle card);
    platform::CardResult readerState(const Reader &reader, ReaderState &state) const;
    void dropConnection();

    // Contexts handed out, keyed by handle, each with the reader it was opened on.
    std::map<platform::CardHandle, Reader> m_readers;
    // Empty while no card is connected; one slot means a second card connection replaces rather
    // than joins the first.
    std::optional<Connection> m_connection;
    platform::CardHandle m_nextHandle = 1;
    // Returned as is by cardPowerResult(); starts as success.
    platform::CardResult m_powerResult = platform::cardresult::success;
};
