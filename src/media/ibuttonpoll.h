#pragma once

#include "cardpoll.h"
#include "onewirelink.h"
#include "platform/memoryimage.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>
#include <span>

class MediaSession;
namespace platform {
class Dialogs;
}

// The I-Button poll: an I-Button touched on the reader anywhere in the
// program brings up what fits it. Each tick holds the media session, so an
// I-Button is left alone while another action runs and handled at the tick
// after it. The screens follow what it reports by its signals.
class IButtonPoll : public QObject
{
    Q_OBJECT
public:
    IButtonPoll(OneWireLink &link, MediaSession &session, platform::Dialogs &dialogs,
                QObject *parent = nullptr);

    QTimer *const Timer3;
    void Timer3_Timer();

    // An I-Button is on the reader and was handled.
    bool iButtonPresent() const { return m_iButtonPresent; }
    // With the card reader on too, the texts name both media.
    void setIButtonOn(bool on) { m_iButtonOn = on; }

    // The port the adapter hangs on: opened again by the poll when it
    // failed or its device went away.
    void setPortNumber(int portNumber) { m_portNumber = portNumber; }
    // The ROM of the I-Button read last, for the readers window.
    const std::optional<RomId> &lastIButton() const { return m_lastIButton; }
    // Another already told why the adapter cannot be used: the poll says
    // it again only once it changes.
    void noteReason(const QString &reason) { m_adapterReason = reason; }
    // Why the adapter cannot be used now; empty while it can.
    const QString &adapterReason() const { return m_adapterReason; }

    // An action stops the poll while it works, and starts it again after if
    // it was running.
    void pause();
    void resume();

Q_SIGNALS:
    void statusChanged(const QString &status);
    // The adapter's port opened again or failed: the screens that list the
    // readers look again.
    void adapterChanged();
    // Progress of a read, 0..100; 0 when it is over.
    void progressChanged(int percent);
    void screenWanted(Screen screen);
    // The I-Button left the reader: a panel opened for it closes.
    void iButtonLeft();
    // An operator's identity I-Button with its reference number.
    void operatorIButton(qint32 reference);
    void setupImageRead(const MemoryImage &image, setup::ImageSource source);
    // A manager I-Button read whole, to be shown and exported.
    void managerIButtonRead(std::span<const std::uint8_t> memory, const RomId &rom);

private:
    bool portUsable();
    void tellReason(const QString &reason);
    void handleMemoryIButton(const RomId &rom);
    bool readBlocks(MemoryImage &image, int size);

    OneWireLink &m_link;
    MediaSession &m_session;
    platform::Dialogs &m_dialogs;
    bool m_iButtonPresent = false;
    bool m_iButtonOn = true;
    bool m_wasActive = false;
    int m_portNumber = 0; // 0: the port is opened by its owner only
    QString m_adapterReason;
    std::optional<RomId> m_lastIButton;
};
