#include "ibuttonpoll.h"

#include "mediasession.h"
#include "platform/dialogs.h"
#include "platform/medium.h"
#include "platform/numbers.h"
#include "platform/readerfaults.h"

#include <algorithm>
#include <memory>
#include <utility>

using platform::MsgIcon;

IButtonPoll::IButtonPoll(OneWireLink &link, MediaSession &session, platform::Dialogs &dialogs,
                         QObject *parent)
    : QObject(parent)
    , Timer3(new QTimer(this))
    , m_link(link)
    , m_session(session)
    , m_dialogs(dialogs)
{
    Timer3->setObjectName(QStringLiteral("Timer3"));
    Timer3->setInterval(1000);
    connect(Timer3, &QTimer::timeout, this, &IButtonPoll::Timer3_Timer);
}

void IButtonPoll::pause()
{
    m_wasActive = Timer3->isActive();
    Timer3->stop();
}

void IButtonPoll::resume()
{
    if (m_wasActive)
        Timer3->start();
}

void IButtonPoll::Timer3_Timer()
{
    // While another action runs, an I-Button touched waits for the tick after it.
    const MediaSession::Hold hold = m_session.tryHold();
    if (!hold || !portUsable())
        return;
    if (!m_link.OWreset()) {
        // The adapter answers every reset, with or without an I-Button.
        const bool silent = m_link.rxCount() == 0;
        tellReason(silent ? m_link.silentAdapterReason() : QString());
        // An adapter unplugged and plugged back is a new device: the old
        // port stays dead until it is opened again, at the next tick.
        if (silent && m_portNumber != 0)
            m_link.closePort();
        // Said when the I-Button leaves, not every second: the status line
        // may be telling about a card meanwhile.
        if (m_iButtonPresent) {
            Q_EMIT statusChanged(noMediumText(m_iButtonOn));
            Q_EMIT iButtonLeft();
        }
        m_iButtonPresent = false;
        return;
    }
    tellReason({});
    if (m_iButtonPresent)
        return;
    Q_EMIT statusChanged(QStringLiteral("I-Button "));
    m_iButtonPresent = true;
    if (!m_link.OWreadSerial())
        return;
    const RomId rom {m_link.familyCode(), m_link.serialBytes()};
    m_lastIButton = rom;
    QString serial;
    for (std::uint8_t byte : rom.serialBytes)
        serial += numbers::hex2(byte);
    if (rom.familyCode == ibuttonfamily::identity) {
        const qint32 reference = rom.serialBytes[4] * 256 + rom.serialBytes[5];
        Q_EMIT statusChanged(QStringLiteral("S/No I-Button: %1 (%2)").arg(serial).arg(reference));
        Q_EMIT screenWanted(Screen::Operator);
        Q_EMIT operatorIButton(reference);
    } else if (rom.familyCode == ibuttonfamily::memory) {
        Q_EMIT statusChanged(QStringLiteral("Memory I-Button: ") + serial);
        handleMemoryIButton(rom);
    }
}

bool IButtonPoll::portUsable()
{
    if (m_link.isPortOpen())
        return true;
    if (m_portNumber == 0)
        return false;
    const bool opened = m_link.OpenPort(m_portNumber);
    if (!opened)
        tellReason(platform::serialPortReason(m_link.portProblem()));
    return opened;
}

// Said once when it changes, not every second, and written to standard
// error for the logs of a support request.
void IButtonPoll::tellReason(const QString &reason)
{
    if (reason == std::exchange(m_adapterReason, reason))
        return;
    Q_EMIT adapterChanged();
    if (reason.isEmpty())
        return;
    Q_EMIT statusChanged(reason);
    platform::tellStandardError(reason);
}

bool IButtonPoll::readBlocks(MemoryImage &image, int size)
{
    for (int address = OneWireLink::blockSize; address < size; address += OneWireLink::blockSize) {
        Q_EMIT progressChanged(address * 100 / size);
        if (!m_link.OWreset() || !m_link.OWreadblock(address, image)) {
            Q_EMIT progressChanged(0);
            // Nothing is shown or exported from a part read.
            m_dialogs.messageBox(QStringLiteral("I-Button read error"), QStringLiteral("Error"),
                                 MsgIcon::Exclamation);
            return false;
        }
    }
    Q_EMIT progressChanged(0);
    return true;
}

void IButtonPoll::handleMemoryIButton(const RomId &rom)
{
    // Read into an image of its own: the setup screen's stays as it is
    // until a whole setup image has come.
    const auto image = std::make_unique<MemoryImage>();
    if (!m_link.OWreset() || !m_link.OWreadblock(0, *image))
        return;
    if ((*image)[0] == imagekind::setupIButton) {
        if (!readBlocks(*image, setupImageSize))
            return;
        Q_EMIT setupImageRead(*image, setup::ImageSource::IButton);
        Q_EMIT screenWanted(Screen::Setup);
    } else if ((*image)[0] == imagekind::managerIButton) {
        if (!readBlocks(*image, iButtonMemorySize))
            return;
        Q_EMIT managerIButtonRead(std::span(image->bytes.data(), iButtonMemorySize), rom);
    }
}
