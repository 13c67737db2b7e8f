/*
 * Implements MemoryCardLibrary on the PC/SC API. The SCard calls pass through to winscard, while
 * the MCard calls are built from reader records and a single open connection. MCardInitialize
 * registers a listed reader under a new handle in m_readers. MCardConnect reads the reader's state
 * and keeps or drops m_connection by comparing its insertion counter. It then connects, identifies
 * the card through a MemoryCardChannel over a PcscTransport and gives out a connection handle. The
 * memory and PIN calls resolve that handle to the channel and hand over to platform::cardcalls.
 * Context and card handles come from the one counter m_nextHandle, so the two never share a
 * number.
 */
#include "pcscmemorycards.h"

#include "memorycardcalls.h"

#include <winscard.h>

#include <algorithm>
#include <cstring>

using namespace platform::cardresult;
using platform::CardHandle;
using platform::CardResult;
using Kind = platform::MemoryCardChannel::Kind;

// identify() reads the ATR into an array of maxAtrSize bytes; this keeps that size equal to
// pcsc-lite's limit at compile time.
static_assert(platform::MemoryCardChannel::maxAtrSize == MAX_ATR_SIZE);

namespace {

CardResult asResult(LONG rv)
{
    // A negative PC/SC LONG keeps its bits as an unsigned 32-bit code, so the bits 0x80100003 come
    // out as invalidHandle.
    return static_cast<CardResult>(rv);
}

} // namespace

PcscMemoryCards::PcscTransport::PcscTransport(std::intptr_t scardHandle, std::uint32_t protocol)
    : scardHandle(scardHandle)
    , protocol(protocol)
{ }

CardResult PcscMemoryCards::PcscTransport::transmit(std::span<const std::uint8_t> apdu,
                                                    std::span<std::uint8_t> reply,
                                                    std::size_t &replyLength)
{
    // The send PCI follows the protocol SCardConnect negotiated. Anything other than T=1,
    // including the 0 of an unpowered connection, uses T=0.
    const SCARD_IO_REQUEST *pci = protocol == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
    DWORD length = reply.size();
    // length goes in as the reply buffer's capacity and comes back as the bytes received; it is
    // copied out even when the call fails.
    const LONG rv = ::SCardTransmit(scardHandle, pci, apdu.data(), apdu.size(), nullptr,
                                    reply.data(), &length);
    replyLength = length;
    return asResult(rv);
}

CardResult PcscMemoryCards::PcscTransport::status(std::span<std::uint8_t> atr,
                                                  std::size_t &atrLength)
{
    DWORD length = atr.size();
    DWORD state = 0;
    DWORD activeProtocol = 0;
    // The reader name is passed as null, since only the ATR and its length are used.
    DWORD nameLength = 0;
    const LONG rv = ::SCardStatus(scardHandle, nullptr, &nameLength, &state, &activeProtocol,
                                  atr.data(), &length);
    atrLength = length;
    return asResult(rv);
}

PcscMemoryCards::Connection::Connection(CardHandle readerContext, std::uint32_t eventCount,
                                        std::intptr_t scardHandle, std::uint32_t protocol)
    : readerContext(readerContext)
    , eventCount(eventCount)
    , transport(scardHandle, protocol)
{ }

// Destruction disconnects any card still connected, leaving the card as it is in the reader.
PcscMemoryCards::~PcscMemoryCards()
{
    dropConnection();
}

CardResult PcscMemoryCards::SCardEstablishContext(std::uint32_t scope, CardHandle &context)
{
    SCARDCONTEXT established = 0;
    const LONG rv = ::SCardEstablishContext(scope, nullptr, nullptr, &established);
    // context is written only on success, so a failed call leaves the caller's value untouched.
    if (rv == SCARD_S_SUCCESS)
        context = established;
    return asResult(rv);
}

CardResult PcscMemoryCards::SCardListReadersA(CardHandle context, char *buffer,
                                              std::uint32_t &length)
{
    // length carries the caller's buffer size in and the size pcsc-lite reports out, also when the
    // buffer was too small.
    DWORD size = length;
    const LONG rv = ::SCardListReaders(context, nullptr, buffer, &size);
    length = static_cast<std::uint32_t>(size);
    return asResult(rv);
}

CardResult PcscMemoryCards::SCardReleaseContext(CardHandle context)
{
    return asResult(::SCardReleaseContext(context));
}

CardResult PcscMemoryCards::SCardGetStatusChangeA(CardHandle context, const char *readerName,
                                                  platform::ReaderStatus &status)
{
    SCARD_READERSTATE query {};
    query.szReader = readerName;
    // SCARD_STATE_UNAWARE with a zero timeout makes SCardGetStatusChange report the current state
    // at once instead of waiting for a change.
    query.dwCurrentState = SCARD_STATE_UNAWARE;
    const LONG rv = ::SCardGetStatusChange(context, 0, &query, 1);
    if (rv != SCARD_S_SUCCESS)
        return asResult(rv);
    status.present = (query.dwEventState & SCARD_STATE_PRESENT) != 0;
    status.exclusive = (query.dwEventState & SCARD_STATE_EXCLUSIVE) != 0;
    status.mute = (query.dwEventState & SCARD_STATE_MUTE) != 0;
    // cbAtr is clamped to MAX_ATR_SIZE so the copy stays within rgbAtr.
    status.atr.assign(query.rgbAtr, query.rgbAtr + std::min<DWORD>(query.cbAtr, MAX_ATR_SIZE));
    return success;
}

CardResult PcscMemoryCards::MCardInitialize(CardHandle scardContext, const char *readerName,
                                            CardHandle &mcardContext, std::uint32_t &version)
{
    // SCARD_AUTOALLOCATE makes pcsc-lite allocate the list and store its address in names, which
    // is why &names is passed as the buffer. The list is released with SCardFreeMemory.
    DWORD size = SCARD_AUTOALLOCATE;
    char *names = nullptr;
    const LONG rv
            = ::SCardListReaders(scardContext, nullptr, reinterpret_cast<char *>(&names), &size);
    if (rv != SCARD_S_SUCCESS)
        return asResult(rv);
    bool listed = false;
    // Walks the multi-string, where each name ends in a NUL and an empty name ends the list; only
    // an exact match counts.
    for (const char *name = names; *name != '\0'; name += std::strlen(name) + 1)
        listed = listed || std::strcmp(name, readerName) == 0;
    ::SCardFreeMemory(scardContext, names);
    if (!listed)
        return unknownReader;

    // Each call gives a fresh handle with its own record, even for a reader already initialised.
    mcardContext = m_nextHandle++;
    m_readers[mcardContext] = Reader {scardContext, readerName};
    version = 0x0100;
    return success;
}

CardResult PcscMemoryCards::MCardShutdown(CardHandle mcardContext)
{
    if (reader(mcardContext) == nullptr)
        return invalidHandle;
    // Shutting down the reader that owns the open connection also disconnects its card, so no card
    // handle outlives its reader.
    if (m_connection && m_connection->readerContext == mcardContext)
        dropConnection();
    m_readers.erase(mcardContext);
    return success;
}

CardResult PcscMemoryCards::MCardConnect(CardHandle mcardContext, std::uint32_t, std::uint8_t,
                                         CardHandle &card)
{
    const Reader *chosen = reader(mcardContext);
    if (chosen == nullptr)
        return invalidHandle;
    ReaderState state;
    if (const CardResult rv = readerState(*chosen, state); rv != success)
        return rv;
    // The connection is kept only for the same reader with an unchanged insertion counter. If the
    // counter was 4 at connect and is 6 after the card is removed and put back, the old connection
    // is dropped and a fresh connect follows.
    const bool sameCard = m_connection && m_connection->readerContext == mcardContext
                          && m_connection->eventCount == state.eventCount;
    // A connection on another reader is dropped too, since only one connection is held at a time.
    if (!state.present || !sameCard)
        dropConnection();
    if (!state.present)
        return noSmartcard;

    if (!m_connection) {
        SCARDHANDLE handle = 0;
        DWORD protocol = 0;
        const LONG rv
                = ::SCardConnect(chosen->scardContext, chosen->name.c_str(), SCARD_SHARE_SHARED,
                                 SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol);
        // A card gone before power-up returns its PC/SC code and records no connection.
        if (rv == SCARD_E_NO_SMARTCARD || rv == SCARD_W_REMOVED_CARD)
            return asResult(rv);
        // Any other failure, such as a card held by another program, still records a connection
        // with scardHandle 0 that stays NotUsable. m_powerResult keeps the code.
        const bool powered = rv == SCARD_S_SUCCESS;
        m_powerResult = asResult(rv);
        m_connection.emplace(mcardContext, state.eventCount, powered ? handle : 0,
                             powered ? static_cast<std::uint32_t>(protocol) : 0);
        // Only a powered card is identified, because an unpowered one has no handle to talk
        // through.
        if (powered)
            m_connection->channel.identify();
        // A kept connection keeps its handle, so repeated MCardConnect calls for the same card
        // return the same number.
        m_connection->handle = m_nextHandle++;
    }
    card = m_connection->handle;
    // A NotUsable card still gets a handle so the caller can disconnect it. Its data calls then
    // fail with invalidHandle in cardcalls.
    return m_connection->channel.kind() == Kind::NotUsable ? cardNotUsable : success;
}

CardResult PcscMemoryCards::MCardDisconnect(CardHandle card, std::uint32_t)
{
    if (connection(card) == nullptr)
        return invalidHandle;
    // The disposition argument is ignored; the card is always left as it is.
    dropConnection();
    return success;
}

CardResult PcscMemoryCards::MCardGetAttrib(CardHandle card, std::uint32_t attribute,
                                           std::uint8_t *buffer, std::uint32_t &length)
{
    // channel() yields null for an unknown or dropped handle, which cardcalls reports as
    // invalidHandle.
    return platform::cardcalls::getAttrib(channel(card), attribute, buffer, length);
}

CardResult PcscMemoryCards::MCardReadMemory(CardHandle card, std::uint8_t zone,
                                            std::uint32_t offset, std::uint8_t *buffer,
                                            std::uint32_t &length)
{
    return platform::cardcalls::readMemory(channel(card), zone, offset, buffer, length);
}

CardResult PcscMemoryCards::MCardWriteMemory(CardHandle card, std::uint8_t zone,
                                             std::uint32_t offset, const std::uint8_t *bytes,
                                             std::uint32_t &length)
{
    return platform::cardcalls::writeMemory(channel(card), zone, offset, bytes, length);
}

CardResult PcscMemoryCards::MCardVerifyPIN(CardHandle card, std::uint8_t pinId,
                                           const std::uint8_t *pin, std::uint8_t length)
{
    return platform::cardcalls::verifyPIN(channel(card), pinId, pin, length);
}

CardResult PcscMemoryCards::MCardChangePIN(CardHandle card, std::uint8_t pinId,
                                           const std::uint8_t *oldPin, std::uint8_t oldLength,
                                           const std::uint8_t *newPin, std::uint8_t newLength)
{
    return platform::cardcalls::changePIN(channel(card), pinId, oldPin, oldLength, newPin,
                                          newLength);
}

// The expected state and timeout are not used: the reader is read once and the answer comes at
// once.
CardResult PcscMemoryCards::MCardWaitForCardState(CardHandle mcardContext, std::uint32_t,
                                                  std::uint32_t &state, std::uint32_t)
{
    const Reader *chosen = reader(mcardContext);
    if (chosen == nullptr)
        return invalidHandle;
    ReaderState now;
    if (const CardResult rv = readerState(*chosen, now); rv != success)
        return rv;
    // As pcsc-lite's event state: the count of insertions and removals in
    // the high word, so a card put in after another tells itself apart.
    state = now.eventCount << 16 | (now.present ? 1U : 0U);
    // Counter 3 with a card in gives state 0x00030001. The call succeeds only when that card is
    // still the connected one, by reader and counter. An empty reader, no connection or a swapped
    // card gives removedCard.
    const bool sameCard = now.present && m_connection && m_connection->readerContext == mcardContext
                          && m_connection->eventCount == now.eventCount;
    return sameCard ? success : removedCard;
}

const PcscMemoryCards::Reader *PcscMemoryCards::reader(CardHandle mcardContext) const
{
    const auto found = m_readers.find(mcardContext);
    return found == m_readers.end() ? nullptr : &found->second;
}

PcscMemoryCards::Connection *PcscMemoryCards::connection(CardHandle card)
{
    // A handle resolves only when it equals the current connection's handle. Dropped handles are
    // not handed out again while m_nextHandle keeps growing.
    return m_connection && m_connection->handle == card ? &*m_connection : nullptr;
}

const platform::MemoryCardChannel *PcscMemoryCards::channel(CardHandle card)
{
    const Connection *open = connection(card);
    return open == nullptr ? nullptr : &open->channel;
}

CardResult PcscMemoryCards::readerState(const Reader &reader, ReaderState &state) const
{
    SCARD_READERSTATE query {};
    query.szReader = reader.name.c_str();
    query.dwCurrentState = SCARD_STATE_UNAWARE;
    const LONG rv = ::SCardGetStatusChange(reader.scardContext, 0, &query, 1);
    if (rv != SCARD_S_SUCCESS)
        return asResult(rv);
    state.present = (query.dwEventState & SCARD_STATE_PRESENT) != 0;
    // pcsc-lite counts the reader's insertions and removals in the high word.
    state.eventCount = static_cast<std::uint32_t>(query.dwEventState >> 16);
    return success;
}

void PcscMemoryCards::dropConnection()
{
    // An unpowered connection has scardHandle 0 and was never connected, so only a powered one is
    // disconnected; the reset runs either way.
    if (m_connection && m_connection->transport.scardHandle != 0)
        ::SCardDisconnect(m_connection->transport.scardHandle, SCARD_LEAVE_CARD);
    m_connection.reset();
}
