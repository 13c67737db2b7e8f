/*
 * Drives one card reader through two memory-card libraries: the PC/SC context always comes from
 * the SCM library, while the memory-card context, connection and memory calls go through whichever
 * library library() picks for the reader being tried. initCardReader opens the context and tries
 * each listed reader in turn, then an unnamed one, until one accepts a memory-card context.
 * connectCard must follow to learn the card's type and size before the block calls copy between
 * the card and the public cardBuffer or cardData images by card address. shutdownCardReader closes
 * in reverse order and zeroes the handles, so restart and destruction close only what is open.
 */
#include "cardreader.h"

#include "platform/dialogs.h"
#include "platform/readerfaults.h"

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <utility>

using namespace platform::cardresult;
using platform::CardResult;

namespace {

// The attribute asked of a connected card; its answer picks the type and size in connectCard.
constexpr std::uint32_t cardTypeAttribute = 0;
// Room for the reader list, whose names are separated by a zero byte; one byte is held back from
// the length passed, so the zeroed buffer keeps a final zero.
constexpr int readerListSize = 256;

// Keeps the low eight bits, e.g. 0x1FF becomes 0xFF.
std::uint8_t byteOf(int value)
{
    return static_cast<std::uint8_t>(value);
}

} // namespace

CardReader::CardReader(platform::MemoryCardLibrary &scm, platform::MemoryCardLibrary &chipdrive,
                       platform::Dialogs &dialogs)
    : m_scm(scm)
    , m_chipdrive(chipdrive)
    , m_dialogs(dialogs)
{ }

platform::MemoryCardLibrary &CardReader::library()
{
    // m_chipdriveReader is set by listedReaderFound for each name it tries, so the library follows
    // the reader being tried or last chosen.
    return m_chipdriveReader ? m_chipdrive : m_scm;
}

bool CardReader::initCardReader()
{
    // Cleared first so that a failed initialisation shows no name from an earlier reader.
    m_readerName.clear();
    m_fault = m_scm.SCardEstablishContext(0, hSCardContext);
    if (m_fault != success)
        return false;
    m_ready = listedReaderFound();
    if (m_ready)
        m_fault = success;
    return m_ready;
}

bool CardReader::restartCardReader()
{
    // A nonzero context means an earlier initialisation got at least that far; closing it first
    // keeps a restart from leaving it open.
    if (hSCardContext != 0)
        shutdownCardReader();
    return initCardReader();
}

QByteArrayList CardReader::readerNames(CardResult &listed)
{
    std::array<char, readerListSize> list {};
    std::uint32_t length = readerListSize - 1;
    listed = m_scm.SCardListReadersA(hSCardContext, list.data(), length);
    QByteArrayList names;
    // Steps past each name's terminating zero until an empty name, e.g. "A\0B\0\0" gives A then B;
    // a zeroed buffer gives an empty first name and so no names.
    for (const char *name = list.data(); *name != '\0'; name += qstrlen(name) + 1)
        names << QByteArray(name);
    return names;
}

bool CardReader::listedReaderFound()
{
    // The listing's result decides nothing: a failed listing leaves the
    // buffer empty, which yields no names. It is kept as the reason.
    CardResult listed = success;
    const QByteArrayList names = readerNames(listed);
    for (const QByteArray &readerName : names) {
        // A name holding both words picks the chipdrive library for this and later calls; any
        // other name picks scm.
        if (readerName.contains("SCM") && readerName.contains("CHIPDRIVE")) {
            m_chipdriveReader = true;
        } else if (readerName.contains("TOWITOKO")) {
            // Told once: the card poll keeps looking for a usable reader.
            if (!std::exchange(m_oldDriverTold, true))
                m_dialogs.messageBox(QStringLiteral("Remove old Chipdrive smart card driver\r\n"
                                                    "Replace with version 3.1 driver"),
                                     QStringLiteral("Error"), platform::MsgIcon::Critical);
            // This stops the search at once, trying neither later names nor the unnamed reader;
            // m_fault keeps whatever an earlier try set.
            return false;
        } else {
            m_chipdriveReader = false;
        }
        if (tryReader(readerName))
            return true;
    }
    // Saved before the unnamed try overwrites it, so when named readers all failed, the reason
    // given is the last named one's.
    const CardResult lastInitialize = m_fault;
    // An empty name leaves the choice of reader to the library; m_chipdriveReader still holds what
    // the last listed name set.
    if (tryReader(QByteArray()))
        return true;
    if (names.isEmpty())
        m_fault = listed != success ? listed : noReadersAvailable;
    else
        m_fault = lastInitialize;
    return false;
}

std::vector<ListedReader> CardReader::listedReaders()
{
    std::vector<ListedReader> readers;
    if (hSCardContext == 0)
        return readers;
    CardResult listed = success;
    for (const QByteArray &name : readerNames(listed)) {
        ListedReader reader;
        reader.name = QString::fromLocal8Bit(name);
        // Each reader keeps its own state query result, so one that fails does not drop the others
        // from the list.
        reader.result = m_scm.SCardGetStatusChangeA(hSCardContext, name.constData(), reader.status);
        readers.push_back(std::move(reader));
    }
    return readers;
}

bool CardReader::tryReader(const QByteArray &name)
{
    std::uint32_t version = 0;
    // On failure m_fault holds the reason and m_readerName is left as it was.
    m_fault = library().MCardInitialize(hSCardContext, name.constData(), hMCardContext, version);
    if (m_fault != success)
        return false;
    m_readerName = QString::fromLocal8Bit(name);
    return true;
}

CardReader::~CardReader()
{
    // pcscd serves a limited number of contexts: one left open by a window
    // destroyed without unloading stays taken until the process ends.
    if (hSCardContext != 0)
        shutdownCardReader();
}

bool CardReader::shutdownCardReader()
{
    platform::MemoryCardLibrary &cards = library();
    // Closes card, then memory-card context, then PC/SC context; the disconnect's result is not
    // part of the return value.
    cards.MCardDisconnect(hMCard, 0);
    const CardResult shutdown = cards.MCardShutdown(hMCardContext);
    const CardResult release = m_scm.SCardReleaseContext(hSCardContext);
    // Released handles may be handed out again: forget them, so that a
    // second shut-down cannot close someone else's.
    hMCard = hMCardContext = hSCardContext = 0;
    m_ready = false;
    return shutdown == success && release == success;
}

bool CardReader::connectCard()
{
    const CardResult connected = library().MCardConnect(hMCardContext, 1, 0, hMCard);
    noteConnectResult(connected);
    // A failed connect still returns true, describing the reader as empty (type 0) or holding an
    // unusable card (type 1) with size 0; only a failed attribute query returns false.
    if (connected != success) {
        m_cardSize = 0;
        m_cardType = connected == cardNotUsable ? 1 : 0;
        return true;
    }
    std::int32_t attribute = 0;
    if (const CardResult asked = getCardAttrib(hMCard, cardTypeAttribute, attribute);
        asked != success) {
        m_fault = asked;
        return false;
    }
    std::uint32_t state = 0;
    // The insertion count is the state's top 16 bits, e.g. 0x00050000 gives 5; when the wait
    // fails, m_insertion keeps its earlier value.
    if (waitForCardState(state) == success)
        m_insertion = state >> 16;
    // Attributes 14 to 17 are I2C cards of 8, 16, 32 and 64 KiB, 6 the SLE4442 with sleSize bytes;
    // any other answer counts as present but unusable and leaves m_cardSize as it was.
    switch (attribute) {
    case 14:
        m_cardType = 2;
        m_cardSize = 8192;
        break;
    case 15:
        m_cardType = 2;
        m_cardSize = 16384;
        break;
    case 16:
        m_cardType = 2;
        m_cardSize = 32768;
        break;
    case 17:
        m_cardType = 2;
        m_cardSize = 65536;
        break;
    case 6:
        m_cardType = 3;
        m_cardSize = sleSize;
        break;
    default:
        m_cardType = 1;
        break;
    }
    return true;
}

CardResult CardReader::getCardAttrib(platform::CardHandle handle, std::uint32_t attribute,
                                     std::int32_t &value)
{
    std::array<std::uint8_t, 100> buffer {};
    // Only four bytes are asked for, put together little-endian, e.g. 0E 00 00 00 gives 14; bytes
    // not returned stay zero.
    std::uint32_t length = 4;
    const CardResult result = library().MCardGetAttrib(handle, attribute, buffer.data(), length);
    if (result != success)
        return result;
    value = std::int32_t(std::uint32_t(buffer[0]) | std::uint32_t(buffer[1]) << 8
                         | std::uint32_t(buffer[2]) << 16 | std::uint32_t(buffer[3]) << 24);
    return success;
}

void CardReader::noteConnectResult(CardResult connected)
{
    // A card that cannot be powered says why through the library.
    m_fault = connected == cardNotUsable ? library().cardPowerResult() : connected;
    // A fault that readerLost counts as a lost reader makes readerReady false until the next
    // initialisation.
    if (platform::readerLost(m_fault))
        m_ready = false;
}

bool CardReader::readCardBlock(int first, int last)
{
    // last is inclusive, so first 0 and last 31 read 32 bytes; a range outside cardBuffer or
    // longer than maxBlock is refused before the library is called.
    const int n = last - first + 1;
    if (first < 0 || n < 1 || n > maxBlock || last >= int(cardBuffer.size()))
        return false;
    std::array<std::uint8_t, maxBlock> buffer {};
    auto length = std::uint32_t(n);
    if (library().MCardReadMemory(hMCard, platform::mainMemory, std::uint32_t(first), buffer.data(),
                                  length)
        != success)
        return false;
    // Copies no more than the library reports read nor more than asked; bytes past a short read
    // keep their old contents.
    std::copy_n(buffer.begin(), std::min(length, std::uint32_t(n)), cardBuffer.begin() + first);
    return true;
}

bool CardReader::writeCardBlock(int first, int last)
{
    const int n = last - first + 1;
    if (first < 0 || n < 1 || n > maxBlock || last >= int(cardBuffer.size()))
        return false;
    auto length = std::uint32_t(n);
    return library().MCardWriteMemory(hMCard, platform::mainMemory, std::uint32_t(first),
                                      cardBuffer.data() + first, length)
           == success;
}

bool CardReader::readSLEBlock(int first, int end)
{
    // Here end is exclusive: first 0 and end 256 read all 256 bytes.
    const int n = end - first;
    if (first < 0 || n < 1 || n > sleSize || end > int(cardData.size()))
        return false;
    std::array<std::uint8_t, sleSize> buffer {};
    auto length = std::uint32_t(n);
    if (library().MCardReadMemory(hMCard, platform::mainMemory, std::uint32_t(first), buffer.data(),
                                  length)
        != success)
        return false;
    std::copy_n(buffer.begin(), std::min(length, std::uint32_t(n)), cardData.begin() + first);
    return true;
}

bool CardReader::writeSLEBlock(int first, int last)
{
    const int n = last - first + 1;
    if (first < 0 || n < 1 || n > sleSize || last >= int(cardData.size()))
        return false;
    std::array<std::uint8_t, sleSize> bytes {};
    // Each int entry is narrowed to its low eight bits before writing.
    std::transform(cardData.begin() + first, cardData.begin() + last + 1, bytes.begin(), byteOf);
    auto length = std::uint32_t(n);
    return library().MCardWriteMemory(hMCard, platform::mainMemory, std::uint32_t(first),
                                      bytes.data(), length)
           == success;
}

bool CardReader::verifyPIN(int b1, int b2, int b3)
{
    const std::array<std::uint8_t, 3> pin {byteOf(b1), byteOf(b2), byteOf(b3)};
    return library().MCardVerifyPIN(hMCard, 0, pin.data(), 3) == success;
}

bool CardReader::changePIN(int old1, int old2, int old3, int new1, int new2, int new3)
{
    const std::array<std::uint8_t, 3> oldPin {byteOf(old1), byteOf(old2), byteOf(old3)};
    const std::array<std::uint8_t, 3> newPin {byteOf(new1), byteOf(new2), byteOf(new3)};
    return library().MCardChangePIN(hMCard, 0, oldPin.data(), 3, newPin.data(), 3) == success;
}

std::optional<int> CardReader::pinTriesLeft()
{
    std::uint8_t counter = 0;
    std::uint32_t length = 1;
    // The error counter is the first byte of security memory; its set bits among the low three are
    // the tries left, e.g. 0x06 gives 2 and 0x00 a locked card.
    if (library().MCardReadMemory(hMCard, platform::securityMemory, 0, &counter, length) != success)
        return std::nullopt;
    return std::popcount(unsigned(counter & 7U));
}

CardResult CardReader::connectedCardAttribute()
{
    std::int32_t scratch = 0;
    return getCardAttrib(hMCard, cardTypeAttribute, scratch);
}

CardResult CardReader::waitForCardState(std::uint32_t &state)
{
    // Only the SCM library offers this call, whatever the reader.
    return m_scm.MCardWaitForCardState(hMCardContext, 1, state, 0);
}

std::optional<CardMark> CardReader::markCard()
{
    CardMark mark;
    std::uint32_t state = 0;
    if (waitForCardState(state) != success)
        return std::nullopt;
    mark.insertion = state >> 16;
    auto length = std::uint32_t(CardMark::headerSize);
    // A short read counts as failure, so a mark always carries a full header.
    if (library().MCardReadMemory(hMCard, platform::mainMemory, 0, mark.header.data(), length)
                != success
        || length != CardMark::headerSize)
        return std::nullopt;
    return mark;
}
