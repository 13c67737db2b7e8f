// The screens' side of the two polls: inserting a card or touching an
// I-Button anywhere in the program brings up the screen that fits the
// medium. The polls decide; the main window shows what they report.

#include "form1.h"

#include "formreaders.h"
#include "framemanager.h"
#include "frameoperator.h"
#include "frameoptions.h"
#include "framesetup.h"
#include "media/readersreport.h"
#include "platform/dialogs.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

// Every status line in the program comes through here: the card poll, the I-Button poll, the
// manager media and readManagerCard all report through it.
void Form1::setStatus(const QString &text)
{
    LabelSt->setText(text);
    // Painted now: a transfer may follow before the event loop runs.
    LabelSt->repaint();
}

// Negative values are clamped, so a report of -1 shows the bar at 0.
void Form1::showProgress(int percent)
{
    prgProg->setValue(std::max(percent, 0));
}

void Form1::setCardButtonsEnabled(bool enabled)
{
    // With the I-Button reader in use they write the I-Button on it too.
    m_told.cardButtons = {enabled, enabled || m_settings.IButtonON};
    showCardButtons();
}

// Kept for the setup screen until it is made: start-up and the card poll
// set them long before anyone may open it.
void Form1::showCardButtons()
{
    // Does nothing until the setup screen exists and some state has been stored; until then the
    // last stored pair simply waits in m_told.
    if (m_frames.setup == nullptr || !m_told.cardButtons)
        return;
    m_frames.setup->cmdRead->setEnabled(m_told.cardButtons->read);
    // Every write button gets the same state; there is no per-button choice.
    for (QPushButton *button : m_frames.setup->cmdWrite)
        button->setEnabled(m_told.cardButtons->write);
}

// Calling this more than once would connect each slot again, and Qt would then run it once per
// connection.
void Form1::connectPolls()
{
    connect(&m_cardPoll, &CardPoll::statusChanged, this, &Form1::setStatus);
    // readerChanged is also connected further down to refresh the readers window; Qt runs the two
    // in connection order, so m_noCardReader is updated before that window redraws.
    connect(&m_cardPoll, &CardPoll::readerChanged, this,
            [this] { m_noCardReader = !m_cardReader.readerReady(); });
    connect(&m_cardPoll, &CardPoll::cardButtonsEnabled, this, &Form1::setCardButtonsEnabled);
    connect(&m_cardPoll, &CardPoll::screenWanted, this, &Form1::showScreen);
    connect(&m_cardPoll, &CardPoll::setupImageRead, this, &Form1::showSetupImage);
    connect(&m_cardPoll, &CardPoll::blankCardFound, this,
            [this] { framesetup()->SSTab1->setCurrentIndex(0); });
    // A screen not made yet has no panel open.
    const auto closePanelOf = [this](Medium medium) {
        if (m_frames.operatorFrame != nullptr)
            m_frames.operatorFrame->closePanelOf(medium);
    };
    connect(&m_cardPoll, &CardPoll::cardLeft, this, [closePanelOf] { closePanelOf(Medium::Card); });
    connect(&m_cardPoll, &CardPoll::managerCardFound, this, &Form1::readManagerCard);
    connect(&m_cardPoll, &CardPoll::operatorCardFound, this,
            [this] { frameOperator()->showCardMode(); });
    connect(&m_cardPoll, &CardPoll::blankOperatorCard, this,
            [this] { frameOperator()->showBlankCard(); });
    connect(&m_cardPoll, &CardPoll::operatorCardDecoded, this,
            [this] { frameOperator()->showOperatorCard(); });

    connect(&m_iButtonPoll, &IButtonPoll::statusChanged, this, &Form1::setStatus);
    // The readers window, when open, follows readers coming and going.
    const auto refreshReaders = [this] {
        if (m_formReaders != nullptr && m_formReaders->isVisible())
            m_formReaders->showReaders();
    };
    connect(&m_cardPoll, &CardPoll::readerChanged, this, refreshReaders);
    connect(&m_iButtonPoll, &IButtonPoll::adapterChanged, this, refreshReaders);
    connect(&m_iButtonPoll, &IButtonPoll::progressChanged, this, &Form1::showProgress);
    connect(&m_iButtonPoll, &IButtonPoll::screenWanted, this, &Form1::showScreen);
    connect(&m_iButtonPoll, &IButtonPoll::iButtonLeft, this,
            [closePanelOf] { closePanelOf(Medium::IButton); });
    connect(&m_iButtonPoll, &IButtonPoll::operatorIButton, this,
            [this](qint32 reference) { frameOperator()->showIButton(reference); });
    connect(&m_iButtonPoll, &IButtonPoll::setupImageRead, this, &Form1::showSetupImage);
    connect(&m_iButtonPoll, &IButtonPoll::managerIButtonRead, this, &Form1::showManagerIButton);

    connect(&m_managerMedia, &ManagerMedia::statusChanged, this, &Form1::setStatus);
    connect(&m_managerMedia, &ManagerMedia::progressChanged, this, &Form1::showProgress);
    connect(&m_managerMedia, &ManagerMedia::imageRead, this,
            [this](const MemoryImage &image, int cardSize) {
                frameManager()->showImage(image, cardSize);
            });
    connect(&m_managerMedia, &ManagerMedia::imageEmptied, this,
            [this](const MemoryImage &image) { frameManager()->followImage(image); });
}

// Any value outside these four cases falls through and leaves the visible screen as it was.
void Form1::showScreen(Screen screen)
{
    switch (screen) {
    case Screen::Options:
        showOperationFrame(frameOptions);
        break;
    case Screen::Setup:
        showOperationFrame(framesetup());
        break;
    case Screen::Operator:
        showOperationFrame(frameOperator());
        break;
    case Screen::Manager:
        showOperationFrame(frameManager());
        break;
    }
}

void Form1::showSetupImage(const MemoryImage &image, setup::ImageSource source)
{
    // Only the first setupImageSize bytes are copied into the form's own image, and the rest of it
    // is kept; the setup screen then decodes with the given source.
    std::copy_n(image.bytes.begin(), setupImageSize, m_memoryImage.bytes.begin());
    framesetup()->decodeMemory(source);
}

void Form1::readManagerCard(const QString &status)
{
    // Status, screen and repaint all come before the read, so the manager screen is on display
    // while the read, which returns its outcome directly, runs.
    setStatus(QStringLiteral("Reading Manager's Smart Card"));
    frameManager()->showActivityRecord(0);
    showOperationFrame(frameManager());
    frameManager()->repaint();
    // Only a Cleared outcome asks the card poll to look again, after 1000; other outcomes leave
    // the poll's timing as it was.
    if (m_managerMedia.readManagerCard(status, m_settings.DateFormat)
        == ManagerMedia::MediumOutcome::Cleared)
        m_cardPoll.lookAgainIn(1000);
}

// The I-Button poll has already read the memory and passes it in, so only the screen changes and
// the save remain, with no status text.
void Form1::showManagerIButton(std::span<const std::uint8_t> memory, const RomId &rom)
{
    frameManager()->showActivityRecord(0);
    showOperationFrame(frameManager());
    frameManager()->repaint();
    m_managerMedia.saveActivityData(memory, rom, m_settings.DateFormat);
}

void Form1::cmdReaders_Click()
{
    // The window is made on the first click and reused after that, parented to this form.
    if (m_formReaders == nullptr) {
        m_formReaders = new FormReaders(
                [this] {
                    // The report is rebuilt on each call, so each showReaders sees the readers and
                    // polls as they are at that moment.
                    return readersReport({m_cardReader, m_cardPoll.readerReason(),
                                          m_cardPoll.readerInUse(), m_oneWireLink, m_iButtonPoll,
                                          m_settings.IButtonON});
                },
                this);
    }
    m_formReaders->showReaders();
    m_formReaders->show();
    m_formReaders->raise();
}
