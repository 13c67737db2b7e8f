// The main window's two polls: inserting a card or touching an I-Button
// anywhere in the program brings up the screen that fits the medium. They
// live with the main window because they dispatch to every screen. Each
// tick holds the media session, so one poll's medium, screens and
// questions are left alone by the other's.

#include "form1.h"

#include "framemanager.h"
#include "frameoperator.h"
#include "frameoptions.h"
#include "framesetup.h"
#include "operator/operatorcard.h"
#include "platform/dialogs.h"
#include "platform/numbers.h"
#include "settings/memorycodec.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <span>
#include <utility>

using platform::MsgIcon;

namespace {

constexpr int idlePollMs = 200;
constexpr int cardWatchMs = 5000;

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

void Form1::setStatus(const QString &text)
{
    LabelSt->setText(text);
    // Painted now: a transfer may follow before the event loop runs.
    LabelSt->repaint();
}

void Form1::showProgress(int percent)
{
    prgProg->setValue(std::max(percent, 0));
}

void Form1::setCardButtonsEnabled(bool enabled)
{
    framesetup->cmdRead->setEnabled(enabled);
    // With the I-Button reader in use they write the I-Button on it too.
    for (QPushButton *button : framesetup->cmdWrite)
        button->setEnabled(enabled || m_settings.IButtonON);
}

QString Form1::noMediumText() const
{
    return m_settings.IButtonON ? QStringLiteral("No card or I-Button inserted")
                                : QStringLiteral("No card inserted");
}

bool Form1::cardChanged()
{
    if (m_cardReader.cardType() != 2) {
        Timer1->setInterval(idlePollMs);
        return true;
    }
    // The wait call also tells a card swapped for another between looks.
    std::uint32_t state = 0;
    if (m_cardReader.chipdriveReader())
        return m_cardReader.connectedCardAttribute() != 0
               || m_cardReader.waitForCardState(state) != 0;
    // A card that stays in needs no more than a look every few seconds.
    Timer1->setInterval(cardWatchMs);
    return m_cardReader.waitForCardState(state) != 0;
}

void Form1::markCardHandled()
{
    m_operatorState.cardInserted = true;
    m_handledInsertion = m_cardReader.cardInsertion();
}

void Form1::Timer1_Timer()
{
    // While another action runs, a card put in waits for the tick after it.
    const MediaSession::Hold hold = m_session.tryHold();
    if (!hold || !cardChanged())
        return;
    const bool connected = m_cardReader.connectCard();
    const int state = connected ? m_cardReader.cardType() : -1;
    // Said once when the reader changes, not at every tick: the status line
    // and the panel may be telling about an I-Button meanwhile.
    const bool newState = std::exchange(m_cardState, state) != state;
    // Another card may have gone in without the reader ever being seen empty.
    if (m_operatorState.cardInserted && m_cardReader.cardInsertion() != m_handledInsertion)
        m_operatorState.cardInserted = false;
    switch (state) {
    case -1:
        if (newState) {
            setStatus(QStringLiteral("Card Reader Error"));
            setCardButtonsEnabled(false);
        }
        break;
    case 0:
        m_operatorState.cardInserted = false;
        if (newState) {
            setStatus(noMediumText());
            setCardButtonsEnabled(false);
            frameOperator->closePanelOf(Medium::Card);
        }
        break;
    case 1:
        m_operatorState.cardInserted = false;
        if (newState) {
            setStatus(QStringLiteral("Invalid Card Type"));
            setCardButtonsEnabled(false);
        }
        break;
    case 2:
        handleI2cCard();
        break;
    case 3:
        handleOperatorCard();
        break;
    default:
        if (newState) {
            setStatus(QStringLiteral("Invalid Card Reader status"));
            setCardButtonsEnabled(false);
        }
    }
}

void Form1::handleI2cCard()
{
    if (m_operatorState.cardInserted)
        return;
    setStatus(sizeText(m_cardReader.cardSize()));
    // Handled once, whatever the messages below let happen meanwhile.
    const bool read = m_cardReader.readCardBlock(0, setupImageSize - 1);
    markCardHandled();
    if (!read)
        return;
    setCardButtonsEnabled(true);
    showOperationFrame(framesetup);
    m_registry.loadSitesDataFile();
    m_registry.loadCardsDataFile(false);
    m_registry.loadUnitsDataFile();
    m_machine.dialogs.beep();
    std::copy_n(m_cardReader.cardBuffer.begin(), setupImageSize, m_memoryImage.bytes.begin());

    const QString sized = LabelSt->text();
    const std::uint8_t kind = m_memoryImage[0];
    if (!hasFormatMarker(m_memoryImage)) {
        setStatus(sized + QStringLiteral(" Blank Setup / Manager Card"));
        framesetup->SSTab1->setCurrentIndex(0);
        showOperationFrame(frameOptions);
        m_machine.dialogs.messageBox(QStringLiteral("Blank Setup / Manager Card"),
                                     QStringLiteral("Card"), MsgIcon::None);
    } else if (kind == imagekind::setupCard) {
        setStatus(sized + QStringLiteral(" Setup Smart Card"));
        framesetup->decodeMemory(setup::ImageSource::SmartCard);
        showOperationFrame(framesetup);
    } else if (kind == imagekind::installerCard) {
        const int site = m_memoryImage[2] * 256 + m_memoryImage[3];
        const int unit = m_memoryImage[4] * 256 + m_memoryImage[5];
        showOperationFrame(frameOptions);
        setStatus(QStringLiteral("Installer Smart Card \"%1\" (unit %2)")
                          .arg(m_registry.getSiteName(site))
                          .arg(unit));
    } else if (kind == imagekind::managerCard || kind == imagekind::managerCard64K) {
        readManagerCard(sized + QStringLiteral(" Manager's Smart Card"));
    } else {
        setStatus(sized + QStringLiteral(" Blank Setup / Manager Card"));
        showOperationFrame(frameOptions);
    }
}

void Form1::readManagerCard(const QString &status)
{
    setStatus(QStringLiteral("Reading Manager's Smart Card"));
    frameManager->showActivityRecord(0);
    showOperationFrame(frameManager);
    frameManager->repaint();
    if (m_managerMedia.readManagerCard(status, m_settings.DateFormat)
        == ManagerMedia::MediumOutcome::Cleared)
        Timer1->setInterval(1000);
}

void Form1::handleOperatorCard()
{
    // The screen is shown when the card goes in, not again at every tick:
    // an I-Button touched meanwhile keeps the screen it brought up.
    if (m_operatorState.cardInserted)
        return;
    setStatus(QStringLiteral("SLE4442 smart card"));
    showOperationFrame(frameOperator);
    frameOperator->showCardMode();
    markCardHandled();
    // A card that cannot be read is judged by nothing an earlier card left.
    const bool read = m_cardReader.readSLEBlock(0, CardReader::sleSize);
    m_operatorState.cardMark = m_cardReader.markCard();
    if (read && operatorcard::isBlankCard(m_cardReader.cardData)) {
        if (m_operatorCards.presentCardPIN(operatorcard::blankPSC)) {
            m_machine.dialogs.messageBox(QStringLiteral("Blank Card"), QStringLiteral("Card"),
                                         MsgIcon::None);
            frameOperator->showBlankCard();
            return;
        }
    } else if (read && m_operatorCards.decodeSLEcard()) {
        m_operatorCards.presentCardPIN(m_operatorState.cardPIN);
        frameOperator->showOperatorCard();
        return;
    }
    m_machine.dialogs.messageBox(QStringLiteral("Unusable Card"), QStringLiteral("Error"),
                                 MsgIcon::Critical);
}

void Form1::Timer3_Timer()
{
    // While another action runs, an I-Button touched waits for the tick after it.
    const MediaSession::Hold hold = m_session.tryHold();
    if (!hold)
        return;
    if (!m_oneWireLink.OWreset()) {
        // Said when the I-Button leaves, not every second: the status line
        // may be telling about a card meanwhile.
        if (m_iButtonPresent) {
            setStatus(noMediumText());
            frameOperator->closePanelOf(Medium::IButton);
        }
        m_iButtonPresent = false;
        return;
    }
    if (m_iButtonPresent)
        return;
    setStatus(QStringLiteral("I-Button "));
    m_iButtonPresent = true;
    if (!m_oneWireLink.OWreadSerial())
        return;
    const RomId rom {m_oneWireLink.familyCode(), m_oneWireLink.serialBytes()};
    QString serial;
    for (std::uint8_t byte : rom.serialBytes)
        serial += numbers::hex2(byte);
    if (rom.familyCode == ibuttonfamily::identity) {
        const qint32 reference = rom.serialBytes[4] * 256 + rom.serialBytes[5];
        setStatus(QStringLiteral("S/No I-Button: %1 (%2)").arg(serial).arg(reference));
        showOperationFrame(frameOperator);
        frameOperator->showIButton(reference);
    } else if (rom.familyCode == ibuttonfamily::memory) {
        setStatus(QStringLiteral("Memory I-Button: ") + serial);
        handleMemoryIButton(rom);
    }
}

bool Form1::readIButtonBlocks(MemoryImage &image, int size)
{
    for (int address = OneWireLink::blockSize; address < size; address += OneWireLink::blockSize) {
        showProgress(address * 100 / size);
        if (!m_oneWireLink.OWreset() || !m_oneWireLink.OWreadblock(address, image)) {
            showProgress(0);
            // Nothing is shown or exported from a part read.
            m_machine.dialogs.messageBox(QStringLiteral("I-Button read error"),
                                         QStringLiteral("Error"), MsgIcon::Exclamation);
            return false;
        }
    }
    showProgress(0);
    return true;
}

void Form1::handleMemoryIButton(const RomId &rom)
{
    // Read into an image of its own: the setup screen's stays as it is
    // until a whole setup image has come.
    const auto image = std::make_unique<MemoryImage>();
    if (!m_oneWireLink.OWreset() || !m_oneWireLink.OWreadblock(0, *image))
        return;
    if ((*image)[0] == imagekind::setupIButton) {
        if (!readIButtonBlocks(*image, setupImageSize))
            return;
        std::copy_n(image->bytes.begin(), setupImageSize, m_memoryImage.bytes.begin());
        framesetup->decodeMemory(setup::ImageSource::IButton);
        showOperationFrame(framesetup);
    } else if ((*image)[0] == imagekind::managerIButton) {
        if (!readIButtonBlocks(*image, iButtonMemorySize))
            return;
        frameManager->showActivityRecord(0);
        showOperationFrame(frameManager);
        frameManager->repaint();
        const std::span<const std::uint8_t> memory(image->bytes.data(), iButtonMemorySize);
        m_managerMedia.saveActivityData(memory, rom, m_settings.DateFormat);
    }
}
