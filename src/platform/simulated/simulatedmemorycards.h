#pragma once

#include "platform/memorycardchannel.h"
#include "platform/memorycardlibrary.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

class VirtualCard;

// The memory-card library over one simulated contact reader: the virtual
// card in its slot answers the same class-FF pseudo-APDUs as behind PC/SC,
// and the card is identified, read and written by the same channel as
// there. The reader counts insertions and removals as pcsc-lite does, so a
// card taken out and put back is another card to the program.
class SimulatedMemoryCards final : public platform::MemoryCardLibrary
{
public:
    static constexpr const char *readerName = "Simulated Card Reader 0";

    SimulatedMemoryCards() = default;
    SimulatedMemoryCards(const SimulatedMemoryCards &) = delete;
    SimulatedMemoryCards &operator=(const SimulatedMemoryCards &) = delete;

    // Puts a card in the slot, taking out the one there; the card stays the
    // caller's.
    void insert(VirtualCard &card);
    void remove();
    VirtualCard *card() const { return m_card; }
    // Fault on demand: the card leaves the reader in the middle of the first
    // command that would read or write more memory bytes than remain of
    // these; a write's bytes up to there reach the card. -1: it stays.
    void pullAfterBytes(int bytes) { m_bytesBeforePull = bytes; }
    // Called when the card leaves by itself: pulled by the fault above, or
    // by one of the card's own.
    void setOnCardLeft(std::function<void()> onLeft) { m_onCardLeft = std::move(onLeft); }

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

private:
    // The contacts to the card that was in the slot at one insertion count.
    class Contacts final : public platform::CardTransport
    {
    public:
        Contacts(SimulatedMemoryCards &reader, std::uint32_t insertion);
        platform::CardResult transmit(std::span<const std::uint8_t> apdu,
                                      std::span<std::uint8_t> reply,
                                      std::size_t &replyLength) override;
        platform::CardResult status(std::span<std::uint8_t> atr, std::size_t &atrLength) override;

    private:
        SimulatedMemoryCards &m_reader;
        const std::uint32_t m_insertion;
    };

    struct Connection
    {
        Connection(SimulatedMemoryCards &reader, platform::CardHandle readerContext,
                   std::uint32_t insertion);
        Connection(const Connection &) = delete;
        Connection &operator=(const Connection &) = delete;

        platform::CardHandle handle = 0;
        const platform::CardHandle readerContext;
        const std::uint32_t insertion;
        Contacts contacts;
        platform::MemoryCardChannel channel {contacts};
    };

    // The card's answer to apdu, after the pull fault has had its say;
    // nothing when the card left meanwhile.
    std::optional<std::vector<std::uint8_t>> process(std::span<const std::uint8_t> apdu);
    void cardLeft();
    const platform::MemoryCardChannel *channel(platform::CardHandle card) const;
    bool sameCard(platform::CardHandle mcardContext) const;

    VirtualCard *m_card = nullptr;
    std::uint32_t m_events = 0; // insertions and removals, as pcsc-lite counts them
    int m_bytesBeforePull = -1;
    std::function<void()> m_onCardLeft;
    std::set<platform::CardHandle> m_contexts;
    std::set<platform::CardHandle> m_readerContexts;
    std::optional<Connection> m_connection;
    platform::CardHandle m_nextHandle = 1;
};
