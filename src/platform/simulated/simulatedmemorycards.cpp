/*
 * The SCard and MCard entry points keep sets of live handles drawn from one counter. At most one
 * Connection ties a reader context and an insertion count to a MemoryCardChannel. That channel
 * sends pseudo-APDUs through Contacts into process(), where the pull fault acts before the
 * VirtualCard answers. Every insertion and removal increments m_events, so a card put back fails
 * every check against an older count.
 */
#include "simulatedmemorycards.h"

#include "platform/memorycardcalls.h"
#include "virtualcard.h"

#include <algorithm>
#include <cstring>
#include <utility>

using namespace platform::cardresult;
using platform::CardHandle;
using platform::CardResult;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint8_t readBinary = 0xB0;
constexpr std::uint8_t updateBinary = 0xD0;
constexpr std::size_t commandHeader = 5; // CLA INS P1 P2, then Lc or Le

// The memory bytes a pseudo-APDU reads or writes.
int memoryBytes(std::span<const std::uint8_t> apdu)
{
    // Only class FF Read Binary and Update Binary move memory bytes, and Le 0 on a read means 256.
    // Any other command moves none and never triggers the pull.
    if (apdu.size() < commandHeader || apdu[0] != 0xFF)
        return 0;
    if (apdu[1] == readBinary)
        return apdu[4] == 0 ? 256 : apdu[4];
    if (apdu[1] == updateBinary)
        return apdu[4];
    return 0;
}

} // namespace

void SimulatedMemoryCards::insert(VirtualCard &card)
{
    // Replacing a card counts as a removal and an insertion: from an empty slot the count goes
    // from 0 to 1, and a second insert takes it to 3.
    remove();
    m_card = &card;
    ++m_events;
    card.powerOn();
}

void SimulatedMemoryCards::remove()
{
    // Emptying an empty slot leaves the count as it is.
    if (m_card == nullptr)
        return;
    m_card->powerOff();
    m_card = nullptr;
    ++m_events;
}

void SimulatedMemoryCards::cardLeft()
{
    remove();
    // The callback runs only for cards that leave by themselves, after the slot is already empty;
    // insert() and remove() never call it.
    if (m_onCardLeft)
        m_onCardLeft();
}

std::optional<Bytes> SimulatedMemoryCards::process(std::span<const std::uint8_t> apdu)
{
    // A card must be in the slot, which transmit() checks first. The copy lets a pulled write be
    // cut short.
    Bytes command(apdu.begin(), apdu.end());
    const int moved = memoryBytes(command);
    // Example: with 10 bytes left, an update of 16 lets the first 10 reach the card before it
    // leaves, while a read of 16 returns nothing. The fault fires once and then disarms.
    if (m_bytesBeforePull >= 0 && moved > m_bytesBeforePull) {
        const int reaching = std::exchange(m_bytesBeforePull, -1);
        // With exactly 0 bytes left, the next command that moves bytes pulls the card with nothing
        // written.
        if (command[1] == updateBinary && reaching > 0) {
            command.resize(commandHeader + std::size_t(reaching));
            command[4] = std::uint8_t(reaching);
            // The card's answer to the cut write is dropped; the program sees only the removal.
            m_card->process(command);
        }
        cardLeft();
        return std::nullopt;
    }
    if (m_bytesBeforePull >= 0)
        m_bytesBeforePull -= moved;
    std::optional<Bytes> answer = m_card->process(command);
    // No answer means the card left of its own accord.
    if (!answer)
        cardLeft();
    return answer;
}

SimulatedMemoryCards::Contacts::Contacts(SimulatedMemoryCards &reader, std::uint32_t insertion)
    : m_reader(reader)
    , m_insertion(insertion)
{ }

CardResult SimulatedMemoryCards::Contacts::transmit(std::span<const std::uint8_t> apdu,
                                                    std::span<std::uint8_t> reply,
                                                    std::size_t &replyLength)
{
    replyLength = 0;
    // A transport from an earlier insertion answers removedCard even when a card is back in the
    // slot.
    if (m_reader.m_card == nullptr || m_reader.m_events != m_insertion)
        return removedCard;
    const std::optional<Bytes> answer = m_reader.process(apdu);
    if (!answer)
        return removedCard;
    // An answer that does not fit is not copied and leaves replyLength at 0.
    if (answer->size() > reply.size())
        return insufficientBuffer;
    std::copy(answer->begin(), answer->end(), reply.begin());
    replyLength = answer->size();
    return success;
}

CardResult SimulatedMemoryCards::Contacts::status(std::span<std::uint8_t> atr,
                                                  std::size_t &atrLength)
{
    if (m_reader.m_card == nullptr || m_reader.m_events != m_insertion)
        return removedCard;
    const Bytes cardAtr = m_reader.m_card->atr();
    // A longer ATR is cut to the buffer without an error.
    atrLength = std::min(cardAtr.size(), atr.size());
    std::copy_n(cardAtr.begin(), atrLength, atr.begin());
    return success;
}

// handle is set later by MCardConnect(). channel is built on contacts, which is declared before it
// and so is constructed first.
SimulatedMemoryCards::Connection::Connection(SimulatedMemoryCards &reader, CardHandle readerContext,
                                             std::uint32_t insertion)
    : readerContext(readerContext)
    , insertion(insertion)
    , contacts(reader, insertion)
{ }

CardResult SimulatedMemoryCards::SCardEstablishContext(std::uint32_t, CardHandle &context)
{
    // Handles of every kind come from m_nextHandle, so no two are equal; the scope is ignored.
    context = m_nextHandle++;
    m_contexts.insert(context);
    return success;
}

CardResult SimulatedMemoryCards::SCardListReadersA(CardHandle context, char *buffer,
                                                   std::uint32_t &length)
{
    if (m_contexts.count(context) == 0)
        return invalidHandle;
    // The name, its NUL, and the NUL that ends the list.
    const std::uint32_t needed = std::uint32_t(std::strlen(readerName)) + 2;
    if (length < needed) {
        length = needed;
        return insufficientBuffer;
    }
    // Copies the name with its own NUL, then the list's closing NUL, so 23 characters make 25
    // bytes. A short buffer gets only the needed length.
    std::memcpy(buffer, readerName, needed - 1);
    buffer[needed - 1] = '\0';
    length = needed;
    return success;
}

CardResult SimulatedMemoryCards::SCardReleaseContext(CardHandle context)
{
    // Reader contexts made from this context stay valid after the release.
    return m_contexts.erase(context) == 1 ? success : invalidHandle;
}

CardResult SimulatedMemoryCards::SCardGetStatusChangeA(CardHandle context, const char *name,
                                                       platform::ReaderStatus &status)
{
    if (m_contexts.count(context) == 0)
        return invalidHandle;
    if (name == nullptr || std::strcmp(name, readerName) != 0)
        return unknownReader;
    status = {};
    status.present = m_card != nullptr;
    if (m_card != nullptr)
        status.atr = m_card->atr();
    return success;
}

CardResult SimulatedMemoryCards::MCardInitialize(CardHandle scardContext, const char *name,
                                                 CardHandle &mcardContext, std::uint32_t &version)
{
    if (m_contexts.count(scardContext) == 0)
        return invalidHandle;
    if (name == nullptr || std::strcmp(name, readerName) != 0)
        return unknownReader;
    mcardContext = m_nextHandle++;
    m_readerContexts.insert(mcardContext);
    version = 0x0100;
    return success;
}

CardResult SimulatedMemoryCards::MCardShutdown(CardHandle mcardContext)
{
    if (m_readerContexts.erase(mcardContext) == 0)
        return invalidHandle;
    // Shutting down a reader context also drops its connection, so its card handle stops working.
    if (m_connection && m_connection->readerContext == mcardContext)
        m_connection.reset();
    return success;
}

CardResult SimulatedMemoryCards::MCardConnect(CardHandle mcardContext, std::uint32_t, std::uint8_t,
                                              CardHandle &card)
{
    if (m_readerContexts.count(mcardContext) == 0)
        return invalidHandle;
    // A connection of another reader context, or of an earlier insertion, gives way. The connect
    // mode and card type are ignored.
    if (!sameCard(mcardContext))
        m_connection.reset();
    if (m_card == nullptr)
        return noSmartcard;
    if (!m_connection) {
        // Identified once per insertion, as over PC/SC.
        m_connection.emplace(*this, mcardContext, m_events);
        // Identification runs through process(), so the pull fault or the card itself can remove
        // the card meanwhile; the check below then answers removedCard.
        m_connection->channel.identify();
        m_connection->handle = m_nextHandle++;
        if (!sameCard(mcardContext)) {
            m_connection.reset();
            return removedCard;
        }
    }
    // A further connect from the same context to the same insertion returns the same handle
    // without identifying again. An unusable card still gets its handle.
    card = m_connection->handle;
    return m_connection->channel.kind() == platform::MemoryCardChannel::Kind::NotUsable
                   ? cardNotUsable
                   : success;
}

CardResult SimulatedMemoryCards::MCardDisconnect(CardHandle card, std::uint32_t)
{
    if (!m_connection || m_connection->handle != card)
        return invalidHandle;
    m_connection.reset();
    return success;
}

CardResult SimulatedMemoryCards::MCardGetAttrib(CardHandle card, std::uint32_t attribute,
                                                std::uint8_t *buffer, std::uint32_t &length)
{
    // channel() gives null for any handle but the current connection's. A connection from an
    // earlier insertion still reaches Contacts, which answers removedCard.
    return platform::cardcalls::getAttrib(channel(card), attribute, buffer, length);
}

CardResult SimulatedMemoryCards::MCardReadMemory(CardHandle card, std::uint8_t zone,
                                                 std::uint32_t offset, std::uint8_t *buffer,
                                                 std::uint32_t &length)
{
    return platform::cardcalls::readMemory(channel(card), zone, offset, buffer, length);
}

CardResult SimulatedMemoryCards::MCardWriteMemory(CardHandle card, std::uint8_t zone,
                                                  std::uint32_t offset, const std::uint8_t *bytes,
                                                  std::uint32_t &length)
{
    return platform::cardcalls::writeMemory(channel(card), zone, offset, bytes, length);
}

CardResult SimulatedMemoryCards::MCardVerifyPIN(CardHandle card, std::uint8_t pinId,
                                                const std::uint8_t *pin, std::uint8_t length)
{
    return platform::cardcalls::verifyPIN(channel(card), pinId, pin, length);
}

CardResult SimulatedMemoryCards::MCardChangePIN(CardHandle card, std::uint8_t pinId,
                                                const std::uint8_t *oldPin, std::uint8_t oldLength,
                                                const std::uint8_t *newPin, std::uint8_t newLength)
{
    return platform::cardcalls::changePIN(channel(card), pinId, oldPin, oldLength, newPin,
                                          newLength);
}

CardResult SimulatedMemoryCards::MCardWaitForCardState(CardHandle mcardContext, std::uint32_t,
                                                       std::uint32_t &state, std::uint32_t)
{
    if (m_readerContexts.count(mcardContext) == 0)
        return invalidHandle;
    // Answers at once, ignoring the expected state and timeout: the event count goes in the high
    // half and presence in bit 0, e.g. 0x10001 after one insertion. The result is success only
    // while this context holds a connection to the current insertion, otherwise removedCard.
    state = m_events << 16 | (m_card != nullptr ? 1U : 0U);
    return sameCard(mcardContext) ? success : removedCard;
}

const platform::MemoryCardChannel *SimulatedMemoryCards::channel(CardHandle card) const
{
    return m_connection && m_connection->handle == card ? &m_connection->channel : nullptr;
}

bool SimulatedMemoryCards::sameCard(CardHandle mcardContext) const
{
    // True when the card in the slot is the one this context connected to at this insertion count.
    return m_card != nullptr && m_connection && m_connection->readerContext == mcardContext
           && m_connection->insertion == m_events;
}
