#pragma once

#include "settings/managerimage.h"
#include "settings/unitsettings.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class CardPoll;
class CardReader;
class IButtonPoll;
class MediaSession;
class OneWireLink;
class Registry;
struct CardCheck;
struct MemoryImage;
struct RomId;
namespace platform {
class Dialogs;
}

// The polls a media action stops while it works, and the session it holds
// from start to end.
struct MediaPolls
{
    MediaSession &session;
    CardPoll &cardPoll;
    IButtonPoll &iButtonPoll;
};

// The actions that put a memory image on a medium: setup, read-setup,
// manager and installer cards, setup and manager I-Buttons, and reading a
// card back. Each holds the media session and stops the poll of its medium
// for its whole duration, and starts the poll again on every way out. Each
// writes the image it composed at its start, and only to the medium that
// was in the reader when its question was asked. A write counts as done
// only when the medium holds what was written.
class MediaWriter : public QObject
{
    Q_OBJECT
public:
    MediaWriter(CardReader &cardReader, OneWireLink &oneWireLink, Registry &registry,
                platform::Dialogs &dialogs, MediaPolls polls, QObject *parent = nullptr);

    // The installation's company code, written on manager media.
    void setCompanyCode(qint32 companyCode) { m_companyCode = companyCode; }

    // "Make Setup Card" (0) and "Make Read Setup Card" (1) with the setup
    // screen's settings.
    void cmdWrite_Click(int index, setup::UnitSettings settings);
    void cmdRead_Click();
    void cmdManager_Click(const ManagerChoice &choice);
    // The installer dialog's OK: the setup screen's settings with a site and
    // the first unit number to hand out.
    void writeInstallerCard(setup::UnitSettings settings, int sitePosition,
                            const QString &unitNumberText);

Q_SIGNALS:
    void statusChanged(const QString &status);
    void cardChecked(const CardCheck &check);
    // Progress of an I-Button write, 0..100; -1 when it is over.
    void progressChanged(int percent);
    // Settings were encoded: the filter as the image holds it.
    void filterEncoded(const QString &filter);
    // A setup image was read from the card (bytes 0..511): decode it.
    void setupImageRead(const MemoryImage &image);
    // The setup screen's card buttons are usable again (or not, during a transfer).
    void setupButtonsEnabled(bool enabled);

private:
    bool checkCard();
    // The person agreed, and the card is still the one they were asked about.
    bool confirmCardWrite();
    // A memory iButton whose owner agreed to write it, still on the reader.
    bool confirmIButtonWrite();
    // The settings as an image of the action's own.
    std::unique_ptr<MemoryImage> composeSetupImage(setup::UnitSettings &settings);
    // Writes image bytes 0..last to the card and reads them back; true
    // when the card holds them.
    bool writeCardImage(const MemoryImage &image, int last);
    // Hands addresses 0..511 of the card just read to the setup screen.
    void readBack(const QString &status);
    void writeIButton(const MemoryImage &image, int imageSize);
    void reportCardWriteError(const QString &message);

    CardReader &m_cardReader;
    OneWireLink &m_oneWireLink;
    Registry &m_registry;
    platform::Dialogs &m_dialogs;
    MediaPolls m_polls;
    qint32 m_companyCode = 0;
};
