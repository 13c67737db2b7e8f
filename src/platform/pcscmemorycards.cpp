#include "pcscmemorycards.h"

#include <winscard.h>

#include <algorithm>
#include <array>
#include <cstring>

using namespace platform::cardresult;
using platform::CardHandle;
using platform::CardResult;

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

CardResult asResult(LONG rv)
{
    return static_cast<CardResult>(rv);
}

std::uint32_t cardTypeAttribute(int capacity)
{
    switch (capacity) {
    case 8192:
        return 14;
    case 16384:
        return 15;
    case 32768:
        return 16;
    default:
        return 17;
    }
}

} // namespace

PcscMemoryCards::~PcscMemoryCards()
{
    dropConnection();
}

CardResult PcscMemoryCards::SCardEstablishContext(std::uint32_t scope, CardHandle &context)
{
    SCARDCONTEXT established = 0;
    const LONG rv = ::SCardEstablishContext(scope, nullptr, nullptr, &established);
    if (rv == SCARD_S_SUCCESS)
        context = established;
    return asResult(rv);
}

CardResult PcscMemoryCards::SCardListReadersA(CardHandle context, char *buffer,
                                              std::uint32_t &length)
{
    DWORD size = length;
    const LONG rv = ::SCardListReaders(context, nullptr, buffer, &size);
    length = static_cast<std::uint32_t>(size);
    return asResult(rv);
}

CardResult PcscMemoryCards::SCardReleaseContext(CardHandle context)
{
    return asResult(::SCardReleaseContext(context));
}

CardResult PcscMemoryCards::MCardInitialize(CardHandle scardContext, const char *readerName,
                                            CardHandle &mcardContext, std::uint32_t &version)
{
    DWORD size = SCARD_AUTOALLOCATE;
    char *names = nullptr;
    const LONG rv
            = ::SCardListReaders(scardContext, nullptr, reinterpret_cast<char *>(&names), &size);
    if (rv != SCARD_S_SUCCESS)
        return asResult(rv);
    bool listed = false;
    for (const char *name = names; *name != '\0'; name += std::strlen(name) + 1)
        listed = listed || std::strcmp(name, readerName) == 0;
    ::SCardFreeMemory(scardContext, names);
    if (!listed)
        return unknownReader;

    mcardContext = m_nextHandle++;
    m_readers[mcardContext] = Reader {scardContext, readerName};
    version = 0x0100;
    return success;
}

CardResult PcscMemoryCards::MCardShutdown(CardHandle mcardContext)
{
    if (reader(mcardContext) == nullptr)
        return invalidHandle;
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
    const bool sameCard = m_connection && m_connection->readerContext == mcardContext
                          && m_connection->eventCount == state.eventCount;
    if (!state.present || !sameCard)
        dropConnection();
    if (!state.present)
        return noSmartcard;

    if (!m_connection) {
        Connection fresh;
        fresh.readerContext = mcardContext;
        fresh.eventCount = state.eventCount;
        SCARDHANDLE handle = 0;
        DWORD protocol = 0;
        const LONG rv
                = ::SCardConnect(chosen->scardContext, chosen->name.c_str(), SCARD_SHARE_SHARED,
                                 SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol);
        if (rv == SCARD_E_NO_SMARTCARD || rv == SCARD_W_REMOVED_CARD)
            return asResult(rv);
        if (rv == SCARD_S_SUCCESS) {
            fresh.scardHandle = handle;
            fresh.protocol = static_cast<std::uint32_t>(protocol);
            identify(fresh);
        }
        fresh.handle = m_nextHandle++;
        m_connection = fresh;
    }
    card = m_connection->handle;
    return m_connection->kind == CardKind::NotUsable ? cardNotUsable : success;
}

CardResult PcscMemoryCards::MCardDisconnect(CardHandle card, std::uint32_t)
{
    if (connection(card) == nullptr)
        return invalidHandle;
    dropConnection();
    return success;
}

CardResult PcscMemoryCards::MCardGetAttrib(CardHandle card, std::uint32_t attribute,
                                           std::uint8_t *buffer, std::uint32_t &length)
{
    const Connection *open = connection(card);
    if (open == nullptr || open->kind == CardKind::NotUsable)
        return invalidHandle;
    if (attribute != 0)
        return unsupportedFeature;
    if (length < 4)
        return insufficientBuffer;
    const std::uint32_t value
            = open->kind == CardKind::Sle4442 ? 6 : cardTypeAttribute(open->capacity);
    for (int i = 0; i < 4; ++i)
        buffer[i] = static_cast<std::uint8_t>(value >> (8 * i));
    length = 4;
    return success;
}

CardResult PcscMemoryCards::MCardReadMemory(CardHandle card, std::uint8_t zone,
                                            std::uint32_t offset, std::uint8_t *buffer,
                                            std::uint32_t &length)
{
    const Connection *open = connection(card);
    if (open == nullptr || open->kind == CardKind::NotUsable)
        return invalidHandle;
    if (zone != 0 || offset + std::uint64_t(length) > std::uint64_t(open->capacity))
        return invalidParameter;
    return readMemory(*open, int(offset), buffer, int(length));
}

CardResult PcscMemoryCards::MCardWriteMemory(CardHandle card, std::uint8_t zone,
                                             std::uint32_t offset, const std::uint8_t *bytes,
                                             std::uint32_t &length)
{
    const Connection *open = connection(card);
    if (open == nullptr || open->kind == CardKind::NotUsable)
        return invalidHandle;
    if (zone != 0 || offset + std::uint64_t(length) > std::uint64_t(open->capacity))
        return invalidParameter;
    return writeMemory(*open, int(offset), bytes, int(length));
}

CardResult PcscMemoryCards::MCardVerifyPIN(CardHandle card, std::uint8_t pinId,
                                           const std::uint8_t *pin, std::uint8_t length)
{
    const Connection *open = connection(card);
    if (open == nullptr || open->kind != CardKind::Sle4442)
        return invalidHandle;
    if (pinId != 0 || length != 3)
        return invalidParameter;
    return presentCode(*open, pin);
}

CardResult PcscMemoryCards::MCardChangePIN(CardHandle card, std::uint8_t pinId,
                                           const std::uint8_t *oldPin, std::uint8_t oldLength,
                                           const std::uint8_t *newPin, std::uint8_t newLength)
{
    const Connection *open = connection(card);
    if (open == nullptr || open->kind != CardKind::Sle4442)
        return invalidHandle;
    if (pinId != 0 || oldLength != 3 || newLength != 3)
        return invalidParameter;
    if (const CardResult rv = presentCode(*open, oldPin); rv != success)
        return rv;
    return transmit(*open, {0xFF, 0xD2, 0x00, 0x01, 0x03, newPin[0], newPin[1], newPin[2]}).result;
}

CardResult PcscMemoryCards::MCardWaitForCardState(CardHandle mcardContext, std::uint32_t,
                                                  std::uint32_t &state, std::uint32_t)
{
    const Reader *chosen = reader(mcardContext);
    if (chosen == nullptr)
        return invalidHandle;
    ReaderState now;
    if (const CardResult rv = readerState(*chosen, now); rv != success)
        return rv;
    state = now.present ? 1 : 0;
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
    return m_connection && m_connection->handle == card ? &*m_connection : nullptr;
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
    if (m_connection && m_connection->scardHandle != 0)
        ::SCardDisconnect(m_connection->scardHandle, SCARD_LEAVE_CARD);
    m_connection.reset();
}

PcscMemoryCards::Response PcscMemoryCards::transmit(const Connection &card,
                                                    std::vector<std::uint8_t> apdu) const
{
    Response response;
    std::array<std::uint8_t, maxReadChunk + 2> received {};
    DWORD receivedLength = received.size();
    const SCARD_IO_REQUEST *pci = card.protocol == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
    const LONG rv = ::SCardTransmit(card.scardHandle, pci, apdu.data(), apdu.size(), nullptr,
                                    received.data(), &receivedLength);
    if (rv != SCARD_S_SUCCESS) {
        response.result = asResult(rv);
        return response;
    }
    // A card pulled in the middle of a command can leave an empty answer
    // with a success code: without its status bytes the command failed.
    if (receivedLength < 2 || received[receivedLength - 2] != 0x90
        || received[receivedLength - 1] != 0x00) {
        response.result = notTransacted;
        return response;
    }
    response.data.assign(received.begin(), received.begin() + (receivedLength - 2));
    return response;
}

PcscMemoryCards::Response PcscMemoryCards::readChunk(const Connection &card, int address,
                                                     int count) const
{
    Response response = transmit(card, {0xFF, 0xB0, std::uint8_t(address >> 8),
                                        std::uint8_t(address), std::uint8_t(count)});
    if (response.result == success && int(response.data.size()) != count)
        response.result = notTransacted;
    return response;
}

CardResult PcscMemoryCards::writeChunk(const Connection &card, int address,
                                       const std::uint8_t *bytes, int count) const
{
    std::vector<std::uint8_t> apdu {0xFF, 0xD0, std::uint8_t(address >> 8), std::uint8_t(address),
                                    std::uint8_t(count)};
    apdu.insert(apdu.end(), bytes, bytes + count);
    return transmit(card, std::move(apdu)).result;
}

CardResult PcscMemoryCards::readMemory(const Connection &card, int address, std::uint8_t *buffer,
                                       int count) const
{
    for (int done = 0; done < count;) {
        const int chunk = std::min(maxReadChunk, count - done);
        const Response response = readChunk(card, address + done, chunk);
        if (response.result != success)
            return response.result;
        std::copy(response.data.begin(), response.data.end(), buffer + done);
        done += chunk;
    }
    return success;
}

CardResult PcscMemoryCards::writeMemory(const Connection &card, int address,
                                        const std::uint8_t *bytes, int count) const
{
    for (int done = 0; done < count;) {
        const int chunk = std::min(maxWriteChunk, count - done);
        if (const CardResult rv = writeChunk(card, address + done, bytes + done, chunk);
            rv != success)
            return rv;
        done += chunk;
    }
    if (card.kind != CardKind::Sle4442)
        return success;
    // An SLE4442 ignores writes to protected bytes, and all writes before an
    // accepted PSC, while the reader still answers 90 00: only reading the
    // bytes back tells whether the write happened.
    std::array<std::uint8_t, sleSize> written {};
    if (const CardResult rv = readMemory(card, address, written.data(), count); rv != success)
        return rv;
    return std::equal(bytes, bytes + count, written.begin()) ? success : notTransacted;
}

CardResult PcscMemoryCards::presentCode(const Connection &card, const std::uint8_t *pin) const
{
    const std::vector<std::uint8_t> apdu {0xFF, 0x20, 0x00, 0x00, 0x03, pin[0], pin[1], pin[2]};
    std::array<std::uint8_t, 2> received {};
    DWORD receivedLength = received.size();
    const SCARD_IO_REQUEST *pci = card.protocol == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
    const LONG rv = ::SCardTransmit(card.scardHandle, pci, apdu.data(), apdu.size(), nullptr,
                                    received.data(), &receivedLength);
    if (rv != SCARD_S_SUCCESS)
        return asResult(rv);
    // 90 EC: EC is the error counter left after the presentation.
    if (receivedLength != 2 || received[0] != 0x90)
        return notTransacted;
    if (received[1] == codeAccepted)
        return success;
    return received[1] == 0x00 ? chvBlocked : wrongChv;
}

void PcscMemoryCards::identify(Connection &card) const
{
    std::array<std::uint8_t, MAX_ATR_SIZE> atr {};
    DWORD atrLength = atr.size();
    DWORD state = 0;
    DWORD protocol = 0;
    DWORD nameLength = 0;
    if (::SCardStatus(card.scardHandle, nullptr, &nameLength, &state, &protocol, atr.data(),
                      &atrLength)
        != SCARD_S_SUCCESS)
        return;
    const auto atrEnd = atr.begin() + atrLength;
    if (std::search(atr.begin(), atrEnd, sle4442Atr.begin(), sle4442Atr.end()) != atrEnd) {
        if (selectCardType(card, selectSle4442) && readChunk(card, 0, 1).result == success) {
            card.kind = CardKind::Sle4442;
            card.capacity = sleSize;
        }
        return;
    }
    if (!selectCardType(card, selectLargeI2c))
        return;
    if (const std::optional<int> capacity = i2cCapacity(card)) {
        card.kind = CardKind::I2c;
        card.capacity = *capacity;
    }
}

bool PcscMemoryCards::selectCardType(const Connection &card, std::uint8_t type) const
{
    return transmit(card, {0xFF, 0xA4, 0x00, 0x00, 0x01, type}).result == success;
}

std::optional<int> PcscMemoryCards::i2cCapacity(const Connection &card) const
{
    // The chip ignores the address bits above its size, so the bytes at 0
    // show through again at the capacity.
    const Response head = readChunk(card, 0, probeLength);
    if (head.result != success)
        return std::nullopt;
    const bool blank = std::all_of(head.data.begin(), head.data.end(),
                                   [&](std::uint8_t byte) { return byte == head.data.front(); });
    if (blank)
        return probeBlankCapacity(card, head.data.front());
    for (const int candidate : wrapCandidates) {
        const Response there = readChunk(card, candidate, probeLength);
        if (there.result != success)
            return std::nullopt;
        if (there.data == head.data)
            return candidate;
    }
    return i2cMaxSize;
}

std::optional<int> PcscMemoryCards::probeBlankCapacity(const Connection &card,
                                                       std::uint8_t oldByte) const
{
    // Only a blank card is probed by writing, and only byte 0, which belongs
    // to no format marker: a card pulled mid-probe is still a blank card.
    const std::uint8_t marker = oldByte ^ 0xFF;
    if (writeChunk(card, 0, &marker, 1) != success)
        return std::nullopt;
    std::optional<int> capacity = i2cMaxSize;
    for (const int candidate : wrapCandidates) {
        const Response there = readChunk(card, candidate, 1);
        if (there.result != success) {
            capacity.reset();
            break;
        }
        if (there.data.front() == marker) {
            capacity = candidate;
            break;
        }
    }
    if (writeChunk(card, 0, &oldByte, 1) != success)
        return std::nullopt;
    return capacity;
}
