/*
 * Plays a PC/SC context plus memory-card library entirely in memory. Every call is logged to calls
 * with its main argument, then checked against the list of handles still open, then answered with
 * the result field the test set. Contexts and cards draw handles from one counter starting at 100
 * and are removed from the list when released, shut down or disconnected. Connecting records the
 * reader's insertion count, which MCardWaitForCardState later compares to tell whether the same
 * card is still in.
 */
#include "fakememorycards.h"

#include <algorithm>
#include <cstring>

using namespace platform::cardresult;
using platform::CardHandle;
using platform::CardResult;

FakeMemoryCards::FakeMemoryCards()
    : memory(65536, 0xFF)
{ }

int FakeMemoryCards::cardAccesses() const
{
    // Only reads, writes and PIN calls count; context, connect and attribute calls do not.
    return int(std::count_if(calls.begin(), calls.end(), [](const QString &call) {
        return call.startsWith(u"MCardRead") || call.startsWith(u"MCardWrite")
               || call.startsWith(u"MCardVerify") || call.startsWith(u"MCardChange");
    }));
}

bool FakeMemoryCards::open(CardHandle handle) const
{
    return std::find(m_open.begin(), m_open.end(), handle) != m_open.end();
}

CardResult FakeMemoryCards::SCardEstablishContext(std::uint32_t, CardHandle &context)
{
    calls << QStringLiteral("SCardEstablishContext");
    if (establishResult != success)
        return establishResult;
    // One shared counter means no two live handles are ever equal, whether they are contexts or
    // cards.
    context = m_nextHandle++;
    m_open.push_back(context);
    return success;
}

CardResult FakeMemoryCards::SCardListReadersA(CardHandle context, char *buffer,
                                              std::uint32_t &length)
{
    calls << QStringLiteral("SCardListReadersA");
    if (!open(context))
        return invalidHandle;
    // Each name ends in a NUL and one more is appended; the +1 also copies QByteArray's own
    // terminator. For example, with "Virtual Reader 0" the list is 17 bytes and 18 are needed.
    const QByteArray list = readers.join('\0') + '\0';
    // A short buffer gets insufficientBuffer, and length is left as the caller gave it.
    if (std::uint32_t(list.size()) + 1 > length)
        return insufficientBuffer;
    std::memcpy(buffer, list.constData(), std::size_t(list.size()) + 1);
    length = std::uint32_t(list.size()) + 1;
    return success;
}

CardResult FakeMemoryCards::SCardGetStatusChangeA(CardHandle context, const char *readerName,
                                                  platform::ReaderStatus &status)
{
    calls << QStringLiteral("SCardGetStatusChangeA(%1)").arg(QLatin1String(readerName));
    if (!open(context))
        return invalidHandle;
    if (!readers.contains(readerName))
        return unknownReader;
    // A card counts as present when connecting would succeed or would find the card unusable;
    // otherwise the ATR comes back empty.
    status.present = connectResult == success || connectResult == cardNotUsable;
    status.atr = status.present ? atr : std::vector<std::uint8_t> {};
    return success;
}

CardResult FakeMemoryCards::SCardReleaseContext(CardHandle context)
{
    calls << QStringLiteral("SCardReleaseContext");
    const auto found = std::find(m_open.begin(), m_open.end(), context);
    if (found == m_open.end())
        return invalidHandle;
    m_open.erase(found);
    return success;
}

CardResult FakeMemoryCards::MCardInitialize(CardHandle scardContext, const char *readerName,
                                            CardHandle &mcardContext, std::uint32_t &version)
{
    calls << QStringLiteral("MCardInitialize(%1)").arg(QLatin1String(readerName));
    // PC/SC contexts belong to the process: any library may use them.
    if (scardContext == 0)
        return invalidHandle;
    // Unlisted and refused readers give the same error.
    if (!readers.contains(readerName) || refusedReaders.contains(readerName))
        return unknownReader;
    mcardContext = m_nextHandle++;
    m_open.push_back(mcardContext);
    version = 1;
    return success;
}

CardResult FakeMemoryCards::MCardShutdown(CardHandle mcardContext)
{
    calls << QStringLiteral("MCardShutdown");
    const auto found = std::find(m_open.begin(), m_open.end(), mcardContext);
    if (found == m_open.end())
        return invalidHandle;
    m_open.erase(found);
    return success;
}

CardResult FakeMemoryCards::MCardConnect(CardHandle mcardContext, std::uint32_t connectMode,
                                         std::uint8_t cardType, CardHandle &card)
{
    calls << QStringLiteral("MCardConnect(%1,%2)").arg(connectMode).arg(cardType);
    if (!open(mcardContext))
        return invalidHandle;
    if (connectResult == success) {
        card = m_nextHandle++;
        m_open.push_back(card);
        // Remembers the insertion count at this connect, so a later change in insertions reads as
        // the card having been removed.
        m_connectedInsertion = insertions;
    }
    // A failed connect returns its result without handing out a handle.
    return connectResult;
}

CardResult FakeMemoryCards::MCardDisconnect(CardHandle card, std::uint32_t)
{
    calls << QStringLiteral("MCardDisconnect");
    const auto found = std::find(m_open.begin(), m_open.end(), card);
    if (found == m_open.end())
        return invalidHandle;
    m_open.erase(found);
    return success;
}

CardResult FakeMemoryCards::MCardGetAttrib(CardHandle card, std::uint32_t attribute,
                                           std::uint8_t *buffer, std::uint32_t &length)
{
    calls << QStringLiteral("MCardGetAttrib(%1)").arg(attribute);
    if (!open(card))
        return invalidHandle;
    if (attributeResult != success)
        return attributeResult;
    // The attribute is written low byte first, into at most 4 bytes; for example, 6 gives 06 00 00
    // 00. length becomes 4 even when the buffer was smaller.
    for (std::uint32_t i = 0; i < 4 && i < length; ++i)
        buffer[i] = std::uint8_t(cardTypeAttribute >> (8 * i));
    length = 4;
    return success;
}

CardResult FakeMemoryCards::MCardReadMemory(CardHandle card, std::uint8_t zone,
                                            std::uint32_t offset, std::uint8_t *buffer,
                                            std::uint32_t &length)
{
    calls << QStringLiteral("MCardReadMemory(%1,%2)").arg(offset).arg(length);
    if (!open(card))
        return invalidHandle;
    if (memoryResult != success)
        return memoryResult;
    // The security zone answers with the error counter in byte 0, whatever offset and length were
    // asked for.
    if (zone == platform::securityMemory) {
        buffer[0] = errorCounter;
        return success;
    }
    std::copy_n(memory.begin() + offset, length, buffer);
    return success;
}

CardResult FakeMemoryCards::MCardWriteMemory(CardHandle card, std::uint8_t, std::uint32_t offset,
                                             const std::uint8_t *bytes, std::uint32_t &length)
{
    calls << QStringLiteral("MCardWriteMemory(%1,%2)").arg(offset).arg(length);
    if (!open(card))
        return invalidHandle;
    if (memoryResult != success)
        return memoryResult;
    // memoryResult is checked first, so it fails writes as well as reads; writeResult fails only
    // writes.
    if (writeResult != success)
        return writeResult;
    // With writesLost set, the write still answers success, so only reading the memory back shows
    // the loss.
    if (!writesLost)
        std::copy_n(bytes, length, memory.begin() + offset);
    return success;
}

CardResult FakeMemoryCards::MCardVerifyPIN(CardHandle card, std::uint8_t, const std::uint8_t *pin,
                                           std::uint8_t length)
{
    calls << QStringLiteral("MCardVerifyPIN");
    // The PIN is recorded before the handle check, so a call on a closed handle still leaves it in
    // lastPin.
    lastPin.assign(pin, pin + length);
    return open(card) ? pinResult : invalidHandle;
}

CardResult FakeMemoryCards::MCardChangePIN(CardHandle card, std::uint8_t,
                                           const std::uint8_t *oldPin, std::uint8_t oldLength,
                                           const std::uint8_t *newPin, std::uint8_t newLength)
{
    calls << QStringLiteral("MCardChangePIN");
    lastPin.assign(oldPin, oldPin + oldLength);
    // lastPin holds the old PIN followed by the new one.
    lastPin.insert(lastPin.end(), newPin, newPin + newLength);
    return open(card) ? pinResult : invalidHandle;
}

CardResult FakeMemoryCards::MCardWaitForCardState(CardHandle mcardContext, std::uint32_t,
                                                  std::uint32_t &state, std::uint32_t)
{
    calls << QStringLiteral("MCardWaitForCardState");
    // Bits 16 and up hold the insertion count and bit 0 holds presence; for example, 2 insertions
    // with a connectable card give 0x20001. The timeout is ignored and the call returns at once.
    state = insertions << 16 | (connectResult == success ? 1U : 0U);
    // Success only while the context is open, connecting succeeds and no insertion has been
    // counted since the last connect; any other case gives removedCard.
    const bool sameCard = connectResult == success && insertions == m_connectedInsertion;
    return open(mcardContext) && sameCard ? success : removedCard;
}
