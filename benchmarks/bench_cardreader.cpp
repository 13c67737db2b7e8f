// Times the card reader service through the whole stack (pcsc-lite, pcscd,
// vpcd, the virtual card), and reads a whole 32 KB manager card the way the
// manager read does next to a bare pcsc-lite loop sending the same APDUs to
// the same reader. Needs pcscd with the vpcd reader running, e.g. the one
// the device-test fixture starts:
//   build/test/tests/pcscd_fixture start /tmp/pcscd.pid /tmp/pcscd.log
//   build/test/benchmarks/bench_cardreader
//   build/test/tests/pcscd_fixture stop /tmp/pcscd.pid

#include "media/cardreader.h"
#include "platform/dialogs.h"
#include "platform/medium.h"
#include "platform/pcscmemorycards.h"
#include "platform/simulated/virtualcard.h"
#include "support/virtualcardslot.h"

#include <winscard.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Card operations show no prompts; the reader walk would only for an old
// driver, which the virtual reader is not.
class NoDialogs final : public platform::Dialogs
{
public:
    platform::MsgAnswer messageBox(const QString &, const QString &, platform::MsgIcon,
                                   platform::MsgButtons) override
    {
        return platform::MsgAnswer::Cancel;
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    void beep() override { }
};

using Clock = std::chrono::steady_clock;

// Runs the call `rounds` times; prints the time per call, and the APDUs per
// call and time per APDU when a card is in.
bool measure(const char *what, int rounds, const VirtualCard *card,
             const std::function<bool()> &call)
{
    const int apdusBefore = card ? card->apduCount() : 0;
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        if (!call()) {
            std::printf("%-34s failed\n", what);
            return false;
        }
    }
    const double totalMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const double perCallMs = totalMs / rounds;
    if (card == nullptr) {
        std::printf("%-34s %9.3f ms per call\n", what, perCallMs);
        return true;
    }
    const double apdusPerCall = double(card->apduCount() - apdusBefore) / rounds;
    std::printf("%-34s %9.3f ms per call, %5.1f APDUs per call, %6.3f ms per APDU\n", what,
                perCallMs, apdusPerCall, apdusPerCall > 0 ? perCallMs / apdusPerCall : 0.0);
    return true;
}

constexpr int managerCardSize = 32768;
constexpr int readChunk = 256; // the most one read APDU returns (Le 00)
constexpr int cardReadRuns = 15;

double milliseconds(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The reads of a manager card with nothing between the caller and
// pcsc-lite: a connection of its own to the same reader, the header read,
// then the whole card in reads of 256 bytes, the APDUs our memory-card layer
// sends once the card is known.
class BareReads
{
public:
    BareReads() { SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &m_context); }
    ~BareReads() { SCardReleaseContext(m_context); }
    BareReads(const BareReads &) = delete;
    BareReads &operator=(const BareReads &) = delete;

    bool readCard(std::vector<std::uint8_t> &card)
    {
        SCARDHANDLE handle = 0;
        DWORD protocol = 0;
        if (SCardConnect(m_context, VirtualCardSlot::readerName, SCARD_SHARE_SHARED,
                         SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, &handle, &protocol)
            != SCARD_S_SUCCESS)
            return false;
        const SCARD_IO_REQUEST *pci = protocol == SCARD_PROTOCOL_T1 ? SCARD_PCI_T1 : SCARD_PCI_T0;
        bool read = transmitRead(handle, pci, 0, CardMark::headerSize, card.data());
        for (int address = 0; read && address < managerCardSize; address += readChunk)
            read = transmitRead(handle, pci, address, readChunk, card.data() + address);
        SCardDisconnect(handle, SCARD_LEAVE_CARD);
        return read;
    }

private:
    static bool transmitRead(SCARDHANDLE handle, const SCARD_IO_REQUEST *pci, int address,
                             int count, std::uint8_t *into)
    {
        const std::array<BYTE, 5> apdu {0xFF, 0xB0, BYTE(address >> 8), BYTE(address), BYTE(count)};
        std::array<BYTE, readChunk + 2> reply {};
        DWORD length = reply.size();
        if (SCardTransmit(handle, pci, apdu.data(), apdu.size(), nullptr, reply.data(), &length)
                    != SCARD_S_SUCCESS
            || length != DWORD(count) + 2 || reply[length - 2] != 0x90)
            return false;
        std::copy_n(reply.begin(), count, into);
        return true;
    }

    SCARDCONTEXT m_context = 0;
};

// The manager read of a 32 KB card: the card marked by its event count and
// header, then read whole; and the bare loop, in turns, on the same card.
bool compareCardReads(CardReader &reader, VirtualCard &card)
{
    BareReads bare;
    std::vector<std::uint8_t> bareCard(managerCardSize);
    std::vector<double> ours;
    std::vector<double> anchor;
    int oursApdus = 0;
    int anchorApdus = 0;
    for (int run = 0; run < cardReadRuns; ++run) {
        int before = card.apduCount();
        Clock::time_point start = Clock::now();
        if (!reader.connectCard() || !reader.markCard()
            || !reader.readCardBlock(0, managerCardSize - 1))
            return false;
        ours.push_back(milliseconds(Clock::now() - start));
        oursApdus = card.apduCount() - before;

        before = card.apduCount();
        start = Clock::now();
        if (!bare.readCard(bareCard))
            return false;
        anchor.push_back(milliseconds(Clock::now() - start));
        anchorApdus = card.apduCount() - before;
    }
    if (!std::equal(bareCard.begin(), bareCard.end(), reader.cardBuffer.begin()))
        return false;
    std::printf("manager card read: %d APDUs ours, %d the bare loop\n", oursApdus, anchorApdus);
    const double oursMs = median(ours);
    const double anchorMs = median(anchor);
    std::printf("card read: ours %.1f ms, anchor %.1f ms, ratio %.2f\n", oursMs, anchorMs,
                oursMs / anchorMs);
    return true;
}

} // namespace

int main()
{
    NoDialogs dialogs;
    PcscMemoryCards cards;
    CardReader reader(cards, cards, dialogs);
    if (!reader.initCardReader()) {
        std::fprintf(stderr, "no reader: start pcscd with the vpcd reader first\n");
        return 1;
    }
    std::printf("reader: %s\n", qPrintable(reader.readerName()));

    measure("connectCard, no card (idle poll)", 500, nullptr,
            [&] { return reader.connectCard() && reader.cardType() == 0; });

    VirtualCard card(VirtualCard::Kind::I2c, 65536);
    VirtualCardSlot slot;
    if (!slot.insert(card)) {
        std::fprintf(stderr, "the virtual card could not be inserted\n");
        return 1;
    }
    const Clock::time_point identifyStart = Clock::now();
    const int apdusBefore = card.apduCount();
    if (!reader.connectCard() || reader.cardType() != 2) {
        std::fprintf(stderr, "the virtual card was not identified\n");
        return 1;
    }
    std::printf("%-34s %9.3f ms, %d APDUs\n", "connectCard, new blank 512K card",
                std::chrono::duration<double, std::milli>(Clock::now() - identifyStart).count(),
                card.apduCount() - apdusBefore);

    measure("connectCard, same card", 500, &card, [&] { return reader.connectCard(); });
    measure("readCardBlock 32768 bytes", 10, &card, [&] { return reader.readCardBlock(0, 32767); });
    measure("readCardBlock 512 bytes", 50, &card, [&] { return reader.readCardBlock(0, 511); });
    measure("writeCardBlock 512 bytes", 50, &card, [&] { return reader.writeCardBlock(0, 511); });
    slot.pull();

    VirtualCard managerCard(VirtualCard::Kind::I2c, managerCardSize);
    VirtualCard::Bytes image(managerCardSize);
    for (int address = 0; address < managerCardSize; ++address)
        image[std::size_t(address)] = std::uint8_t(address * 7 + 3);
    image[0] = imagekind::managerCard;
    managerCard.setMemory(0, image);
    if (!slot.insert(managerCard) || !reader.connectCard() || reader.cardSize() != managerCardSize
        || !compareCardReads(reader, managerCard)) {
        std::fprintf(stderr, "the manager card could not be read\n");
        return 1;
    }
    slot.pull();
    reader.shutdownCardReader();
    return 0;
}
