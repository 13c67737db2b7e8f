// The main window's two polls: inserting a card or touching an I-Button
// anywhere in the program brings up the screen that fits the medium. They
// live with the main window because they dispatch to every screen.

#include "form1.h"

#include "activity/framemanager.h"
#include "frameoptions.h"
#include "operator/frameoperator.h"
#include "operator/operatorcard.h"
#include "platform/dialogs.h"
#include "platform/numbers.h"
#include "settings/framesetup.h"
#include "settings/memorycodec.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

using platform::MsgIcon;

namespace {

constexpr int idlePollMs = 200;
constexpr int cardWatchMs = 5000;
constexpr int identityFamily = 0x01;
constexpr int memoryFamily = 0x0C;
constexpr int iButtonMemorySize = 8192;

// Marks a poll as running for its whole tick, so a tick that arrives while
// a message box or a transfer waits is skipped instead of nesting.
class TickGuard
{
public:
    explicit TickGuard(bool &running)
        : m_running(running)
    {
        m_running = true;
    }
    ~TickGuard() { m_running = false; }
    TickGuard(const TickGuard &) = delete;
    TickGuard &operator=(const TickGuard &) = delete;

private:
    bool &m_running;
};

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
    for (QPushButton *button :
         {framesetup->cmdWrite[0], framesetup->cmdWrite[1], framesetup->cmdRead})
        button->setEnabled(enabled);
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
    if (m_cardReader.chipdriveReader())
        return m_cardReader.connectedCardAttribute() != 0;
    // A card that stays in needs no more than a look every few seconds.
    Timer1->setInterval(cardWatchMs);
    std::uint32_t state = 0;
    return m_cardReader.waitForCardState(state) != 0;
}

void Form1::Timer1_Timer()
{
    if (m_inTimer1)
        return;
    const TickGuard guard(m_inTimer1);
    if (!cardChanged())
        return;
    if (!m_cardReader.connectCard()) {
        setStatus(QStringLiteral("Card Reader Error"));
        setCardButtonsEnabled(false);
        return;
    }
    switch (m_cardReader.cardType()) {
    case 0:
        setStatus(noMediumText());
        setCardButtonsEnabled(false);
        m_operatorState.cardInserted = false;
        frameOperator->closePanel();
        break;
    case 1:
        setStatus(QStringLiteral("Invalid Card Type"));
        setCardButtonsEnabled(false);
        m_operatorState.cardInserted = false;
        break;
    case 2:
        handleI2cCard();
        break;
    case 3:
        handleOperatorCard();
        break;
    default:
        setStatus(QStringLiteral("Invalid Card Reader status"));
        setCardButtonsEnabled(false);
    }
}

void Form1::handleI2cCard()
{
    bool &cardInserted = m_operatorState.cardInserted;
    if (!cardInserted)
        setStatus(sizeText(m_cardReader.cardSize()));
    if (cardInserted || !m_cardReader.readCardBlock(0, setupImageSize - 1)) {
        cardInserted = true;
        return;
    }
    // Handled once, whatever the messages below let happen meanwhile.
    cardInserted = true;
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
    // One read takes at most 32768 bytes: a card of 65536 is read in halves,
    // so its data can be exported like any other.
    const int size = m_cardReader.cardSize();
    for (int first = 0; first < size; first += CardReader::maxBlock) {
        if (!m_cardReader.readCardBlock(first, std::min(first + CardReader::maxBlock, size) - 1)) {
            m_machine.dialogs.messageBox(QStringLiteral("Error Reading Card"),
                                         QStringLiteral("Error"), MsgIcon::Critical);
            return;
        }
    }
    std::copy_n(m_cardReader.cardBuffer.begin(), size, m_memoryImage.bytes.begin());
    setStatus(status);
    frameManager->setCardSize(size);
    if (frameManager->saveActivityData(false) == FrameManager::MediumOutcome::Cleared)
        Timer1->setInterval(1000);
}

void Form1::handleOperatorCard()
{
    setStatus(QStringLiteral("SLE4442 smart card"));
    showOperationFrame(frameOperator);
    frameOperator->showCardMode();
    bool &cardInserted = m_operatorState.cardInserted;
    if (cardInserted)
        return;
    cardInserted = true;
    // A card that cannot be read is judged by nothing an earlier card left.
    const bool read = m_cardReader.readSLEBlock(0, CardReader::sleSize);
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
    if (m_inTimer3 || m_oneWireLink.isWaiting())
        return;
    const TickGuard guard(m_inTimer3);
    if (!m_oneWireLink.OWreset()) {
        // Said when the I-Button leaves, not every second: the status line
        // may be telling about a card meanwhile.
        if (m_iButtonPresent) {
            setStatus(noMediumText());
            frameOperator->closePanel();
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
    QString serial;
    for (std::uint8_t byte : m_oneWireLink.serialBytes())
        serial += numbers::hex2(byte);
    if (m_oneWireLink.familyCode() == identityFamily) {
        const auto &bytes = m_oneWireLink.serialBytes();
        const qint32 reference = bytes[4] * 256 + bytes[5];
        setStatus(QStringLiteral("S/No I-Button: %1 (%2)").arg(serial).arg(reference));
        showOperationFrame(frameOperator);
        frameOperator->showIButton(reference);
    } else if (m_oneWireLink.familyCode() == memoryFamily) {
        setStatus(QStringLiteral("Memory I-Button: ") + serial);
        // The setup buttons write an I-Button on the reader even when the
        // card poll disabled them for want of a card.
        framesetup->cmdWrite[0]->setEnabled(true);
        framesetup->cmdWrite[1]->setEnabled(true);
        handleMemoryIButton();
    }
}

bool Form1::readIButtonBlocks(int size)
{
    for (int address = OneWireLink::blockSize; address < size; address += OneWireLink::blockSize) {
        showProgress(address * 100 / size);
        if (!m_oneWireLink.OWreset() || !m_oneWireLink.OWreadblock(address)) {
            showProgress(0);
            // Nothing is shown or exported from a part read: the rest of the
            // image would be an earlier medium's.
            m_machine.dialogs.messageBox(QStringLiteral("I-Button read error"),
                                         QStringLiteral("Error"), MsgIcon::Exclamation);
            return false;
        }
    }
    showProgress(0);
    return true;
}

void Form1::handleMemoryIButton()
{
    if (!m_oneWireLink.OWreset() || !m_oneWireLink.OWreadblock(0))
        return;
    if (m_memoryImage[0] == imagekind::setupIButton) {
        if (!readIButtonBlocks(setupImageSize))
            return;
        framesetup->decodeMemory(setup::ImageSource::IButton);
        showOperationFrame(framesetup);
    } else if (m_memoryImage[0] == imagekind::managerIButton) {
        if (!readIButtonBlocks(iButtonMemorySize))
            return;
        frameManager->showActivityRecord(0);
        showOperationFrame(frameManager);
        frameManager->repaint();
        frameManager->saveActivityData(true);
    }
}
