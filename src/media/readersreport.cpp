/*
 * Renders what a ReadersView shows into support text: a card-reader section, then an I-Button
 * adapter section. Each section is a header line followed by lines indented two spaces, and the
 * sections are joined with newlines and end in one. Either section shrinks to a single "not in
 * use" line when its setting is off, and no reader or adapter is queried then.
 */
#include "readersreport.h"

#include "cardreader.h"
#include "ibuttonpoll.h"
#include "onewirelink.h"
#include "platform/numbers.h"
#include "platform/readerfaults.h"

#include <QStringList>

namespace {

// Each byte as numbers::hex2 renders it, separated by single spaces.
QString hexBytes(const std::vector<std::uint8_t> &bytes)
{
    QStringList hex;
    for (std::uint8_t byte : bytes)
        hex << numbers::hex2(byte);
    return hex.join(QLatin1Char(' '));
}

// Checks in order of precedence: a failed status query hides everything else, then a missing card,
// then one that does not answer, then one held by another program.
QString readerState(const ListedReader &reader)
{
    if (reader.result != platform::cardresult::success)
        return platform::cardReaderReason(reader.result);
    if (!reader.status.present)
        return QStringLiteral("no card");
    if (reader.status.mute)
        return QStringLiteral("card does not answer");
    if (reader.status.exclusive)
        return QStringLiteral("card held by another program");
    return QStringLiteral("card present");
}

// What the card poll last took the card in the reader in use for.
QString cardTaken(const CardReader &cardReader)
{
    switch (cardReader.cardType()) {
    case 1:
        return QStringLiteral("not a card this program can use");
    case 2:
        return QStringLiteral("I2C memory card, %1 bytes").arg(cardReader.cardSize());
    case 3:
        return QStringLiteral("SLE4442 card, 256 bytes");
    default:
        return QStringLiteral("no card");
    }
}

QStringList cardReaderLines(const ReadersView &view)
{
    QStringList lines {QStringLiteral("Card readers:")};
    if (!view.cardsOn) {
        lines << QStringLiteral("  not in use (Settings)");
        return lines;
    }
    // The list is fetched once, so the empty check below sees the same readers the loop printed.
    const std::vector<ListedReader> readers = view.cardReader.listedReaders();
    for (const ListedReader &reader : readers) {
        const bool inUse = reader.name == view.cardReader.readerName();
        QString line = QStringLiteral("  %1%2: %3")
                               .arg(reader.name, inUse ? QStringLiteral(" (in use)") : QString(),
                                    readerState(reader));
        // The ATR is added only with a card present and bytes to show; the card type only for the
        // reader in use, because cardTaken() reads the CardReader's own state rather than this
        // entry's.
        if (reader.status.present && !reader.status.atr.empty())
            line += QStringLiteral("; ATR ") + hexBytes(reader.status.atr);
        if (inUse && reader.status.present)
            line += QStringLiteral("; taken for: ") + cardTaken(view.cardReader);
        lines << line;
    }
    if (readers.empty())
        lines << QStringLiteral("  none listed");
    // The reason line comes after the list, or after "none listed", whenever one is set.
    if (!view.cardReason.isEmpty())
        lines << QStringLiteral("  ") + view.cardReason;
    return lines;
}

QString romText(const RomId &rom)
{
    QString serial;
    // Serial bytes run together with no separator, unlike the ATR.
    for (std::uint8_t byte : rom.serialBytes)
        serial += numbers::hex2(byte);
    return QStringLiteral("family %1, serial %2").arg(numbers::hex2(rom.familyCode), serial);
}

QStringList adapterLines(const ReadersView &view)
{
    QStringList lines {QStringLiteral("I-Button adapter:")};
    if (!view.iButtonsOn) {
        lines << QStringLiteral("  not in use (Settings)");
        return lines;
    }
    const QString reason = view.iButtonPoll.adapterReason();
    // A reason from the poll outranks the port's open state, so the text matches what the screen
    // said.
    const QString state = !reason.isEmpty()        ? reason
                          : view.link.isPortOpen() ? QStringLiteral("open")
                                                   : QStringLiteral("closed");
    lines << QStringLiteral("  Port %1: %2").arg(view.link.portDevice(), state);
    const std::optional<RomId> &last = view.iButtonPoll.lastIButton();
    lines << QStringLiteral("  Last I-Button: ")
                     + (last ? romText(*last) : QStringLiteral("none since the program started"));
    return lines;
}

} // namespace

QString readersReport(const ReadersView &view)
{
    return (cardReaderLines(view) + adapterLines(view)).join(QLatin1Char('\n')) + QLatin1Char('\n');
}
