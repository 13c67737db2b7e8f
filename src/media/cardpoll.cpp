#include "cardpoll.h"

#include "mediasession.h"
#include "operator/operatorcard.h"
#include "operatorcards.h"
#include "platform/dialogs.h"
#include "platform/medium.h"
#include "platform/readerfaults.h"
#include "platform/readerwatch.h"
#include "registry/registry.h"

#include <algorithm>
#include <memory>
#include <utility>

using platform::MsgIcon;

namespace {

constexpr int idlePollMs = 200;
constexpr int cardWatchMs = 5000;
// While no reader can be used, the poll looks for one this often: often
// enough that a reader plugged in is used at once, seldom enough to spare
// the smart-card service a new context at every tick.
constexpr int readerSearchMs = 1000;

QString sizeText(int cardSize)
{
    switch (cardSize) {
    case 8192:
        return QStringLiteral("64K");
    case 16384:
        return QStringLiteral("128K");
    case 32768:
        return QStringLiteral("256K");
    case 65536:
        return QStringLiteral("512K");
    default:
        return QStringLiteral("I2C");
    }
}

bool hasFormatMarker(const MemoryImage &image)
{
    return image[14] == formatMarkerHigh && image[15] == formatMarkerLow;
}

} // namespace

QString noMediumText(bool iButtonOn)
{
    return iButtonOn ? QStringLiteral("No card or I-Button inserted")
                     : QStringLiteral("No card inserted");
}

CardPoll::CardPoll(CardReader &reader, OperatorCards &operatorCards,
                   OperatorCardState &operatorState, MediaSession &session, Registry &registry,
                   platform::Dialogs &dialogs, QObject *parent)
    : QObject(parent)
    , Timer1(new QTimer(this))
    , m_reader(reader)
    , m_operatorCards(operatorCards)
    , m_operatorState(operatorState)
    , m_session(session)
    , m_registry(registry)
    , m_dialogs(dialogs)
{
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(idlePollMs);
    connect(Timer1, &QTimer::timeout, this, &CardPoll::Timer1_Timer);
}

void CardPoll::setReaderWatch(platform::ReaderWatch *watch)
{
    m_watch = watch;
    connect(watch, &platform::ReaderWatch::changed, this, [this] { m_changeTold = true; });
}

void CardPoll::setReaderInUse(bool inUse)
{
    m_readerInUse = inUse;
    if (inUse && m_watch != nullptr)
        m_watch->start();
}

void CardPoll::lookAgainIn(int ms)
{
    Timer1->setInterval(ms);
    m_changeTold = true;
}

void CardPoll::pause()
{
    Timer1->stop();
}

void CardPoll::resume(bool cardWritten)
{
    if (m_readerInUse)
        Timer1->start();
    if (cardWritten) {
        m_operatorState.cardInserted = false;
        m_changeTold = true;
    }
}

// Asked before any look, so that a change told during the look is looked at
// by the next tick.
bool CardPoll::nothingToLookAt()
{
    const bool told = std::exchange(m_changeTold, false);
    return !told && m_settled && m_watch != nullptr && m_watch->watching();
}

bool CardPoll::readerUsable()
{
    if (m_reader.readerReady())
        return true;
    Timer1->setInterval(readerSearchMs);
    if (!m_reader.restartCardReader()) {
        // No reader at all: plugging one in is a change the watch tells.
        m_settled = m_reader.lastFault() == platform::cardresult::noReadersAvailable;
        tellReason(platform::cardReaderReason(m_reader.lastFault()));
        return false;
    }
    Timer1->setInterval(idlePollMs);
    m_cardState = -2;
    m_operatorState.cardInserted = false;
    // A card seen before the reader was lost is not watched as if still in.
    m_reader.forgetCard();
    tellReason({});
    Q_EMIT statusChanged(m_reader.readerName());
    Q_EMIT readerChanged();
    return true;
}

// The reader or its service went away: the next ticks look for it.
void CardPoll::readerGone()
{
    Timer1->setInterval(readerSearchMs);
    m_cardState = -2;
    m_operatorState.cardInserted = false;
    Q_EMIT cardButtonsEnabled(false);
    Q_EMIT cardLeft();
    Q_EMIT readerChanged();
    tellReason(platform::cardReaderReason(m_reader.lastFault()));
}

// Said once when it changes, not at every tick, and written to standard
// error for the logs of a support request.
void CardPoll::tellReason(const QString &reason)
{
    if (reason == std::exchange(m_readerReason, reason) || reason.isEmpty())
        return;
    Q_EMIT statusChanged(reason);
    platform::tellStandardError(reason);
}

bool CardPoll::cardChanged()
{
    if (m_reader.cardType() != 2) {
        Timer1->setInterval(idlePollMs);
        return true;
    }
    // The wait call also tells a card swapped for another between looks.
    std::uint32_t state = 0;
    if (m_reader.chipdriveReader())
        return m_reader.connectedCardAttribute() != 0 || m_reader.waitForCardState(state) != 0;
    // A card that stays in needs no more than a look every few seconds.
    Timer1->setInterval(cardWatchMs);
    return m_reader.waitForCardState(state) != 0;
}

void CardPoll::markCardHandled()
{
    m_operatorState.cardInserted = true;
    m_handledInsertion = m_reader.cardInsertion();
}

void CardPoll::Timer1_Timer()
{
    // While another action runs, a card put in waits for the tick after it.
    const MediaSession::Hold hold = m_session.tryHold();
    if (!hold || nothingToLookAt())
        return;
    m_settled = false;
    if (!readerUsable() || !cardChanged())
        return;
    const int state = m_reader.connectCard() ? m_reader.cardType() : -1;
    if (!m_reader.readerReady()) {
        readerGone();
        return;
    }
    m_settled = state >= 0;
    // Said once when the reader changes, not at every tick: the status line
    // and the panel may be telling about an I-Button meanwhile.
    const bool newState = std::exchange(m_cardState, state) != state;
    // Another card may have gone in without the reader ever being seen empty.
    if (m_operatorState.cardInserted && m_reader.cardInsertion() != m_handledInsertion)
        m_operatorState.cardInserted = false;
    if (state == 2)
        handleI2cCard();
    else if (state == 3)
        handleOperatorCard();
    else
        applyReaderState(state, newState);
    // A card held by another program or not answering: after its status.
    tellReason(platform::cardReaderReason(m_reader.lastFault()));
}

void CardPoll::applyReaderState(int state, bool newState)
{
    if (state == 0 || state == 1)
        m_operatorState.cardInserted = false;
    if (!newState)
        return;
    switch (state) {
    case -1:
        Q_EMIT statusChanged(QStringLiteral("Card Reader Error"));
        break;
    case 0:
        Q_EMIT statusChanged(noMediumText(m_iButtonOn));
        break;
    case 1:
        Q_EMIT statusChanged(QStringLiteral("Invalid Card Type"));
        break;
    default:
        Q_EMIT statusChanged(QStringLiteral("Invalid Card Reader status"));
    }
    Q_EMIT cardButtonsEnabled(false);
    if (state == 0)
        Q_EMIT cardLeft();
}

void CardPoll::handleI2cCard()
{
    if (m_operatorState.cardInserted)
        return;
    const QString sized = sizeText(m_reader.cardSize());
    Q_EMIT statusChanged(sized);
    // Handled once, whatever the messages below let happen meanwhile.
    const bool read = m_reader.readCardBlock(0, setupImageSize - 1);
    markCardHandled();
    if (!read)
        return;
    Q_EMIT cardButtonsEnabled(true);
    Q_EMIT screenWanted(Screen::Setup);
    m_registry.loadSitesDataFile();
    m_registry.loadCardsDataFile(false);
    m_registry.loadUnitsDataFile();
    m_dialogs.beep();
    const auto image = std::make_unique<MemoryImage>();
    std::copy_n(m_reader.cardBuffer.begin(), setupImageSize, image->bytes.begin());
    dispatchSetupImage(*image, sized);
}

void CardPoll::dispatchSetupImage(const MemoryImage &image, const QString &sized)
{
    const std::uint8_t kind = image[0];
    if (!hasFormatMarker(image)) {
        Q_EMIT statusChanged(sized + QStringLiteral(" Blank Setup / Manager Card"));
        Q_EMIT blankCardFound();
        Q_EMIT screenWanted(Screen::Options);
        m_dialogs.messageBox(QStringLiteral("Blank Setup / Manager Card"), QStringLiteral("Card"),
                             MsgIcon::None);
    } else if (kind == imagekind::setupCard) {
        Q_EMIT statusChanged(sized + QStringLiteral(" Setup Smart Card"));
        Q_EMIT setupImageRead(image, setup::ImageSource::SmartCard);
        Q_EMIT screenWanted(Screen::Setup);
    } else if (kind == imagekind::installerCard) {
        const int site = image[2] * 256 + image[3];
        const int unit = image[4] * 256 + image[5];
        Q_EMIT screenWanted(Screen::Options);
        Q_EMIT statusChanged(QStringLiteral("Installer Smart Card \"%1\" (unit %2)")
                                     .arg(m_registry.getSiteName(site))
                                     .arg(unit));
    } else if (kind == imagekind::managerCard || kind == imagekind::managerCard64K) {
        Q_EMIT managerCardFound(sized + QStringLiteral(" Manager's Smart Card"));
    } else {
        Q_EMIT statusChanged(sized + QStringLiteral(" Blank Setup / Manager Card"));
        Q_EMIT screenWanted(Screen::Options);
    }
}

void CardPoll::handleOperatorCard()
{
    // The screen is shown when the card goes in, not again at every tick:
    // an I-Button touched meanwhile keeps the screen it brought up.
    if (m_operatorState.cardInserted)
        return;
    Q_EMIT statusChanged(QStringLiteral("SLE4442 smart card"));
    Q_EMIT screenWanted(Screen::Operator);
    Q_EMIT operatorCardFound();
    markCardHandled();
    // A card that cannot be read is judged by nothing an earlier card left.
    const bool read = m_reader.readSLEBlock(0, CardReader::sleSize);
    m_operatorState.cardMark = m_reader.markCard();
    if (read && operatorcard::isBlankCard(m_reader.cardData)) {
        if (m_operatorCards.presentCardPIN(operatorcard::blankPSC)) {
            m_dialogs.messageBox(QStringLiteral("Blank Card"), QStringLiteral("Card"),
                                 MsgIcon::None);
            Q_EMIT blankOperatorCard();
            return;
        }
    } else if (read && m_operatorCards.decodeSLEcard()) {
        m_operatorCards.presentCardPIN(m_operatorState.cardPIN);
        Q_EMIT operatorCardDecoded();
        return;
    }
    m_dialogs.messageBox(QStringLiteral("Unusable Card"), QStringLiteral("Error"),
                         MsgIcon::Critical);
}
