// Times the card reader service through the whole stack (pcsc-lite, pcscd,
// vpcd, the virtual card). Needs pcscd with the vpcd reader running, e.g.
// the one the device-test fixture starts:
//   build/test/tests/pcscd_fixture start /tmp/pcscd.pid /tmp/pcscd.log
//   build/test/benchmarks/bench_cardreader
//   build/test/tests/pcscd_fixture stop /tmp/pcscd.pid

#include "media/cardreader.h"
#include "platform/dialogs.h"
#include "platform/pcscmemorycards.h"
#include "platform/simulated/virtualcard.h"
#include "support/virtualcardslot.h"

#include <chrono>
#include <cstdio>
#include <functional>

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
    reader.shutdownCardReader();
    return 0;
}
