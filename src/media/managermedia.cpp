#include "managermedia.h"

#include "activity/activityexport.h"
#include "activity/activitylog.h"
#include "mediasession.h"
#include "platform/dialogs.h"
#include "platform/medium.h"
#include "registry/registry.h"

#include <algorithm>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

ManagerMedia::ManagerMedia(const Registry &registry, CardReader &cardReader,
                           OneWireLink &oneWireLink, platform::Dialogs &dialogs, QString dataFolder,
                           QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_cardReader(cardReader)
    , m_oneWireLink(oneWireLink)
    , m_dialogs(dialogs)
    , m_dataFolder(std::move(dataFolder))
{ }

ManagerMedia::MediumOutcome ManagerMedia::readManagerCard(const QString &statusWhenRead,
                                                          const QString &dateFormat)
{
    const platform::Result<CardMark> mark = readWholeCard();
    if (!platform::show(m_dialogs, mark))
        return MediumOutcome::Kept;
    Q_EMIT statusChanged(statusWhenRead);
    const std::span<const std::uint8_t> card(m_cardReader.cardBuffer.data(),
                                             std::size_t(m_cardReader.cardSize()));
    return saveActivityData(card, *mark, dateFormat);
}

platform::Result<CardMark> ManagerMedia::readWholeCard()
{
    // Only this card is cleared after the export, should another take its
    // place while the question is open.
    const std::optional<CardMark> mark = m_cardReader.markCard();
    // One read takes at most 32768 bytes: a card of 65536 is read in halves,
    // so its data can be exported like any other.
    const int size = m_cardReader.cardSize();
    bool read = mark.has_value();
    for (int first = 0; read && first < size; first += CardReader::maxBlock)
        read = m_cardReader.readCardBlock(first, std::min(first + CardReader::maxBlock, size) - 1);
    if (!read)
        return platform::Failure {QStringLiteral("Error Reading Card"), QStringLiteral("Error"),
                                  MsgIcon::Critical};
    return *mark;
}

ManagerMedia::MediumOutcome ManagerMedia::saveActivityData(std::span<const std::uint8_t> read,
                                                           const ManagerMedium &medium,
                                                           const QString &dateFormat)
{
    takeImage(read, medium);
    if (activity::recordCount(*m_image) < 1) {
        m_dialogs.beep();
        return MediumOutcome::Kept;
    }
    const bool fromIButton = std::holds_alternative<RomId>(medium);
    const QString mediumName = fromIButton ? QStringLiteral("I-Button") : QStringLiteral("Card");
    // Data that did not reach the files exists only on the medium now: it
    // must not be offered for clearing.
    if (!platform::show(m_dialogs, exportRecords(mediumName, dateFormat == u"US"))
        || !clearingAgreed(mediumName))
        return MediumOutcome::Kept;
    emptyHeader();
    if (const auto *rom = std::get_if<RomId>(&medium))
        return clearIButton(*rom);
    return clearCard(std::get<CardMark>(medium));
}

void ManagerMedia::takeImage(std::span<const std::uint8_t> read, const ManagerMedium &medium)
{
    m_cardSize = std::holds_alternative<RomId>(medium) ? 0 : int(read.size());
    m_image->bytes.fill(0);
    std::copy_n(read.begin(), std::min(read.size(), m_image->bytes.size()), m_image->bytes.begin());
    Q_EMIT imageRead(*m_image, m_cardSize);
}

platform::Result<> ManagerMedia::exportRecords(const QString &mediumName, bool usDates)
{
    // One walk for all records: walking afresh to each record number takes
    // time in the square of their number, far too long on a medium that holds
    // thousands of tiny or empty records.
    const QList<activity::ExportError> errors = activity::writeActivityRecords(
            activity::reachableRecords(*m_image, m_cardSize), m_registry, usDates, m_dataFolder);
    for (const activity::ExportError &error : errors)
        platform::reportError(m_dialogs, QStringLiteral("Error Writing Data Record to file : "),
                              error.reason);
    if (errors.isEmpty())
        return platform::Done {};
    return platform::Failure {QStringLiteral("The activity data was NOT saved to files.\r\n\r\n"
                                             "The %1 was left as it is.")
                                      .arg(mediumName)};
}

bool ManagerMedia::clearingAgreed(const QString &mediumName)
{
    return m_dialogs.messageBox(
                   QStringLiteral("Data Saved to Files\r\n\r\nClear the %1?").arg(mediumName),
                   QStringLiteral("Complete"), MsgIcon::None, MsgButtons::YesNo)
           == MsgAnswer::Yes;
}

void ManagerMedia::emptyHeader()
{
    // An empty medium: no records, the next record right after the header.
    MemoryImage &image = *m_image;
    image[16] = 0;
    image[17] = 0;
    image[18] = 1;
    image[19] = 0;
    Q_EMIT imageEmptied(image);
}

ManagerMedia::MediumOutcome ManagerMedia::clearCard(const CardMark &card)
{
    // The card may have been swapped while the question was open.
    if (m_cardReader.markCard() != card) {
        reportChangedMedium(m_dialogs, Medium::Card);
        return MediumOutcome::Kept;
    }
    constexpr int headerSize = 256;
    std::copy_n(m_image->bytes.begin(), headerSize, m_cardReader.cardBuffer.begin());
    // The reader confirms the transfer, not the chip's memory: read it back.
    const bool written = m_cardReader.writeCardBlock(0, headerSize - 1)
                         && m_cardReader.readCardBlock(0, headerSize - 1)
                         && std::equal(m_image->bytes.begin(), m_image->bytes.begin() + headerSize,
                                       m_cardReader.cardBuffer.begin());
    if (!written) {
        Q_EMIT statusChanged(QStringLiteral("Card Write ERROR"));
        m_dialogs.messageBox(QStringLiteral("Error Writing Smart Card"), QStringLiteral("Error"),
                             MsgIcon::Exclamation, MsgButtons::OkCancel);
        return MediumOutcome::ClearFailed;
    }
    Q_EMIT statusChanged(QStringLiteral("Card Write Complete"));
    m_dialogs.messageBox(QStringLiteral("Smart Card Programmed OK"), QStringLiteral("Card"),
                         MsgIcon::None);
    return MediumOutcome::Cleared;
}

ManagerMedia::MediumOutcome ManagerMedia::clearIButton(const RomId &rom)
{
    if (m_oneWireLink.presentRom() != rom) {
        reportChangedMedium(m_dialogs, Medium::IButton);
        return MediumOutcome::Kept;
    }
    (*m_image)[0] = imagekind::managerIButton;
    MediumOutcome outcome = MediumOutcome::Cleared;
    for (int address = 0; address < 256; address += OneWireLink::blockSize) {
        Q_EMIT progressChanged(address * 100 / 256);
        if (!m_oneWireLink.OWreset() || !m_oneWireLink.OWwriteblock(address, *m_image)) {
            m_dialogs.messageBox(QStringLiteral("Error writing I-Button"), QStringLiteral("Error"),
                                 MsgIcon::Exclamation);
            outcome = MediumOutcome::ClearFailed;
            break;
        }
    }
    Q_EMIT progressChanged(-1);
    return outcome;
}
