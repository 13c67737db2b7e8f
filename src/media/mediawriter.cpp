/*
 * Carries out the setup screen's card and I-Button writes and its card read. Each action takes the
 * media session, pauses the poll of its medium, composes its image, asks the person, and writes
 * only while the same medium is still present. Card transfers go through the reader's cardBuffer:
 * writeCardImage fills it, writes it and reads it back, and readBack copies from it, so readBack
 * must follow a successful writeCardImage. Locals are destroyed in reverse order, so the poll
 * resumes before the hold ends.
 */
#include "mediawriter.h"

#include "cardcheck.h"
#include "cardpoll.h"
#include "cardreader.h"
#include "ibuttonpoll.h"
#include "mediasession.h"
#include "onewirelink.h"
#include "platform/dialogs.h"
#include "platform/numbers.h"
#include "registry/registry.h"
#include "settings/memorycodec.h"

#include <algorithm>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// Delay in milliseconds given to the card poll's lookAgainIn once a card transfer is over.
constexpr int afterTransferMs = 1000;

// Stops the card poll for the life of an action and starts it again on
// every way out, unless the program runs without a card reader. After a
// write the poll examines the card in the reader afresh.
class CardPollPause
{
public:
    // Write actions pass true for cardWritten even on paths that stop before writing: the flag is
    // fixed here and handed to resume when the pause is destroyed, on every return.
    CardPollPause(CardPoll &poll, bool cardWritten)
        : m_poll(poll)
        , m_cardWritten(cardWritten)
    {
        m_poll.pause();
    }
    ~CardPollPause() { m_poll.resume(m_cardWritten); }
    CardPollPause(const CardPollPause &) = delete;
    CardPollPause &operator=(const CardPollPause &) = delete;

private:
    CardPoll &m_poll;
    bool m_cardWritten;
};

// Stops the I-Button poll for the life of an action and starts it again
// if it was running.
class IButtonPollPause
{
public:
    explicit IButtonPollPause(IButtonPoll &poll)
        : m_poll(poll)
    {
        m_poll.pause();
    }
    ~IButtonPollPause() { m_poll.resume(); }
    IButtonPollPause(const IButtonPollPause &) = delete;
    IButtonPollPause &operator=(const IButtonPollPause &) = delete;

private:
    IButtonPoll &m_poll;
};

} // namespace

MediaWriter::MediaWriter(CardReader &cardReader, OneWireLink &oneWireLink, Registry &registry,
                         platform::Dialogs &dialogs, MediaPolls polls, QObject *parent)
    : QObject(parent)
    , m_cardReader(cardReader)
    , m_oneWireLink(oneWireLink)
    , m_registry(registry)
    , m_dialogs(dialogs)
    , m_polls(polls)
{ }

// Reports the check through cardChecked and accepts only an i2cCard; any other card, or none, ends
// the caller's action.
bool MediaWriter::checkCard()
{
    const CardCheck check = checkCards(m_cardReader, false, m_polls.cardPoll.iButtonOn());
    Q_EMIT cardChecked(check);
    return check.i2cCard;
}

// The mark is taken before the question so that a swap during it is caught; a missing mark counts
// as a changed card, so nothing is written.
bool MediaWriter::confirmCardWrite()
{
    const std::optional<CardMark> asked = m_cardReader.markCard();
    if (m_dialogs.messageBox(QStringLiteral("Programme Smart Card ?"), QStringLiteral("Confirm"),
                             MsgIcon::None, MsgButtons::OkCancel)
        != MsgAnswer::Ok) {
        m_cardReader.forgetCard(); // the next poll looks at the card again
        Q_EMIT statusChanged(QString());
        return false;
    }
    // The card may have been swapped while the question was open.
    if (!asked || m_cardReader.markCard() != asked) {
        reportChangedMedium(m_dialogs, Medium::Card);
        return false;
    }
    return true;
}

std::unique_ptr<MemoryImage> MediaWriter::composeSetupImage(setup::UnitSettings &settings)
{
    auto image = std::make_unique<MemoryImage>();
    setup::encodeMemory(settings, m_registry, *image);
    Q_EMIT filterEncoded(settings.filter);
    return image;
}

// Example: a manager card passes last 255, so 256 bytes are copied, written and compared. The
// read-back always covers bytes 0..setupImageSize-1, so that readBack finds them in cardBuffer;
// callers pass 255 or setupImageSize - 1.
bool MediaWriter::writeCardImage(const MemoryImage &image, int last)
{
    std::copy_n(image.bytes.begin(), last + 1, m_cardReader.cardBuffer.begin());
    if (!m_cardReader.writeCardBlock(0, last))
        return false;
    // The reader confirms the transfer, not the chip's memory: read it back.
    return m_cardReader.readCardBlock(0, setupImageSize - 1)
           && std::equal(image.bytes.begin(), image.bytes.begin() + last + 1,
                         m_cardReader.cardBuffer.begin());
}

// Copies the read-back left by writeCardImage, so its result means something only right after a
// successful write.
void MediaWriter::readBack(const QString &status)
{
    const auto image = std::make_unique<MemoryImage>();
    std::copy_n(m_cardReader.cardBuffer.begin(), setupImageSize, image->bytes.begin());
    Q_EMIT statusChanged(status);
    Q_EMIT setupImageRead(*image);
}

// The OK/Cancel answer is not used; either button just closes the box.
void MediaWriter::reportCardWriteError(const QString &message)
{
    Q_EMIT statusChanged(QStringLiteral("Card Write ERROR"));
    m_dialogs.messageBox(message, QStringLiteral("Error"), MsgIcon::Exclamation,
                         MsgButtons::OkCancel);
}

// A non-memory iButton is refused before any question. Declining is silent, while an iButton that
// changed, or could not be read when asked, is reported.
bool MediaWriter::confirmIButtonWrite()
{
    if (m_oneWireLink.familyCode() != ibuttonfamily::memory) {
        m_dialogs.messageBox(QStringLiteral("Incorrect I-Button Type"), QStringLiteral("Error"),
                             MsgIcon::Exclamation);
        return false;
    }
    const std::optional<RomId> asked = m_oneWireLink.presentRom();
    if (m_dialogs.messageBox(QStringLiteral("Programme I-button ?"), QStringLiteral("Confirm"),
                             MsgIcon::None, MsgButtons::OkCancel)
        != MsgAnswer::Ok)
        return false;
    // Another iButton may have been touched while the question was open.
    if (!asked || m_oneWireLink.presentRom() != asked) {
        reportChangedMedium(m_dialogs, Medium::IButton);
        return false;
    }
    return true;
}

// Resets the bus before each block and stops at the first failure, which only the message box
// reports. Example with imageSize 256: the block at address 128 shows 128 * 100 / 256 = 50
// percent.
void MediaWriter::writeIButton(const MemoryImage &image, int imageSize)
{
    for (int address = 0; address < imageSize; address += OneWireLink::blockSize) {
        Q_EMIT progressChanged(address * 100 / imageSize);
        if (!m_oneWireLink.OWreset() || !m_oneWireLink.OWwriteblock(address, image)) {
            m_dialogs.messageBox(QStringLiteral("Error writing I-Button"), QStringLiteral("Error"),
                                 MsgIcon::Exclamation);
            break;
        }
    }
    Q_EMIT progressChanged(-1);
}

// Index 1 sets byte 0 to a read-setup kind. Index 0 keeps the encoded byte 0 on a card but sets
// setupIButton on an I-Button. Only the card branch toggles the setup buttons, and each of its
// paths reaches the re-enable.
void MediaWriter::cmdWrite_Click(int index, setup::UnitSettings settings)
{
    const MediaSession::Hold hold = holdForUser(m_polls.session, m_dialogs);
    if (!hold)
        return;
    // A present I-Button is written instead of any card, and only the I-Button poll is paused.
    if (m_polls.iButtonPoll.iButtonPresent()) {
        const IButtonPollPause pause(m_polls.iButtonPoll);
        const auto image = composeSetupImage(settings);
        (*image)[0] = index == 1 ? imagekind::readSetupIButton : imagekind::setupIButton;
        if (confirmIButtonWrite())
            writeIButton(*image, setupImageSize);
        return;
    }

    const CardPollPause pause(m_polls.cardPoll, true);
    Q_EMIT statusChanged(QStringLiteral("Writing Card"));
    Q_EMIT setupButtonsEnabled(false);
    if (checkCard()) {
        const auto image = composeSetupImage(settings);
        if (index == 1)
            (*image)[0] = imagekind::readSetupCard;
        if (confirmCardWrite()) {
            if (writeCardImage(*image, setupImageSize - 1)) {
                readBack(QStringLiteral("Card Write Complete"));
                m_dialogs.messageBox(QStringLiteral("Smart Card Programmed OK"),
                                     QStringLiteral("Card"), MsgIcon::None);
                // Only a verified write asks the poll to look again soon; a failed one is left to
                // the pause's resume.
                m_polls.cardPoll.lookAgainIn(afterTransferMs);
            } else {
                reportCardWriteError(QStringLiteral("Error Programming Smart Card"));
            }
        }
    }
    Q_EMIT setupButtonsEnabled(true);
}

void MediaWriter::cmdRead_Click()
{
    const MediaSession::Hold hold = holdForUser(m_polls.session, m_dialogs);
    if (!hold)
        return;
    // Passes false because reading leaves the card as it was. A card that fails checkCard returns
    // before the buttons are disabled, so none stay off.
    const CardPollPause pause(m_polls.cardPoll, false);
    Q_EMIT statusChanged(QStringLiteral("Reading Card"));
    if (!checkCard())
        return;
    Q_EMIT setupButtonsEnabled(false);
    const auto image = std::make_unique<MemoryImage>();
    const CardImageRead read
            = readCardImage(m_cardReader, *image, QStringLiteral("Card Read Complete"));
    Q_EMIT statusChanged(read.status);
    if (read.read)
        Q_EMIT setupImageRead(*image);
    m_polls.cardPoll.lookAgainIn(afterTransferMs);
    Q_EMIT setupButtonsEnabled(true);
}

// The I-Button branch encodes with true and size 0 and writes 256 bytes. The card branch accepts
// only capacities of 32768 or 65536, encodes with that capacity, and writes and verifies bytes
// 0..255. The setup buttons are not toggled here.
void MediaWriter::cmdManager_Click(const ManagerChoice &choice)
{
    const MediaSession::Hold hold = holdForUser(m_polls.session, m_dialogs);
    if (!hold)
        return;
    auto image = std::make_unique<MemoryImage>();
    if (m_polls.iButtonPoll.iButtonPresent()) {
        const IButtonPollPause pause(m_polls.iButtonPoll);
        encodeMemoryM(choice, true, 0, m_companyCode, m_registry, *image);
        if (confirmIButtonWrite())
            writeIButton(*image, 256);
        return;
    }

    const CardPollPause pause(m_polls.cardPoll, true);
    Q_EMIT statusChanged(QStringLiteral("Writing Card"));
    if (!checkCard())
        return;
    const int size = m_cardReader.cardSize();
    if (size != 32768 && size != 65536) {
        m_dialogs.messageBox(QStringLiteral("Incorrect Type of Smart Card"),
                             QStringLiteral("Error"), MsgIcon::Critical);
        return;
    }
    encodeMemoryM(choice, false, size, m_companyCode, m_registry, *image);
    if (!confirmCardWrite())
        return;
    if (writeCardImage(*image, 255)) {
        readBack(QStringLiteral("Card Write Complete"));
        m_dialogs.messageBox(QStringLiteral("Smart Card Programmed OK"), QStringLiteral("Card"),
                             MsgIcon::None);
        m_polls.cardPoll.lookAgainIn(afterTransferMs);
    } else {
        reportCardWriteError(QStringLiteral("Error Writing Smart Card"));
    }
}

void MediaWriter::writeInstallerCard(setup::UnitSettings settings, int sitePosition,
                                     const QString &unitNumberText)
{
    const MediaSession::Hold hold = holdForUser(m_polls.session, m_dialogs);
    if (!hold)
        return;
    // Parsed before the card poll is paused or the card checked, so text that readInt32 rejects
    // ends the action with only the refusal.
    const std::optional<qint32> unitNumber = numbers::readInt32(unitNumberText);
    if (!unitNumber) {
        refuseTooLargeUnitNumber(m_dialogs);
        return;
    }
    const CardPollPause pause(m_polls.cardPoll, true);
    Q_EMIT statusChanged(QStringLiteral("Writing Card"));
    if (!checkCard())
        return;
    const auto image = composeSetupImage(settings);
    MemoryImage &installer = *image;
    setup::layOutInstaller(installer, m_registry.siteNumberAt(sitePosition), *unitNumber);
    if (!confirmCardWrite())
        return;
    // Unlike the other card writes, success emits no setupImageRead, so the setup screen keeps
    // what it showed.
    if (writeCardImage(installer, setupImageSize - 1)) {
        Q_EMIT statusChanged(QStringLiteral("Card Write Complete"));
        m_dialogs.messageBox(QStringLiteral("Smart Card Programmed OK"), QStringLiteral("Card"),
                             MsgIcon::None);
        m_polls.cardPoll.lookAgainIn(afterTransferMs);
    } else {
        reportCardWriteError(QStringLiteral("Error Programming Smart Card"));
    }
}
