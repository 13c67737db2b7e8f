#pragma once

#include "cardreader.h"
#include "onewirelink.h"
#include "platform/memoryimage.h"
#include "platform/result.h"

#include <QObject>
#include <QString>

#include <memory>
#include <span>
#include <variant>

class Registry;
namespace platform {
class Dialogs;
}

// The manager medium an image was read from, as it was when read: a card
// (read whole, so the image's length is its capacity) or a memory iButton.
using ManagerMedium = std::variant<CardMark, RomId>;

// What happens to a manager medium once it is read: its records go to the
// site and unit files, and the medium is offered for clearing only when
// all of them got there, and cleared only while it is still the very
// medium that was read. It keeps its own copy of the image read, so other
// media read meanwhile change neither the export nor what the manager
// screen browses. The caller holds the media session throughout.
class ManagerMedia : public QObject
{
    Q_OBJECT
public:
    ManagerMedia(const Registry &registry, CardReader &cardReader, OneWireLink &oneWireLink,
                 platform::Dialogs &dialogs, QString dataFolder, QObject *parent = nullptr);

    enum class MediumOutcome { Kept, Cleared, ClearFailed };
    Q_ENUM(MediumOutcome)

    // Reads the manager card in the reader whole and saves its data as
    // saveActivityData does, with statusWhenRead on the status line once it
    // is read. A card that cannot be read is reported and kept.
    MediumOutcome readManagerCard(const QString &statusWhenRead, const QString &dateFormat);

    // Takes the bytes read from a manager medium as the image, hands it to
    // the screen, appends every record to the site and unit files, and
    // offers to clear the medium. dateFormat is the installation's
    // DateFormat setting: "US" or another.
    MediumOutcome saveActivityData(std::span<const std::uint8_t> read, const ManagerMedium &medium,
                                   const QString &dateFormat);

Q_SIGNALS:
    void statusChanged(const QString &status);
    // Progress of an I-Button write, 0..100; -1 when it is over.
    void progressChanged(int percent);
    // A medium's image was taken: the screen shows it from its first
    // record. cardSize is the card's capacity, 0 for an I-Button.
    void imageRead(const MemoryImage &image, int cardSize);
    // The image's header was emptied for clearing: the screen browses this
    // image from now on, with the record shown left as it is.
    void imageEmptied(const MemoryImage &image);

private:
    platform::Result<CardMark> readWholeCard();
    void takeImage(std::span<const std::uint8_t> read, const ManagerMedium &medium);
    platform::Result<> exportRecords(const QString &mediumName, bool usDates);
    bool clearingAgreed(const QString &mediumName);
    void emptyHeader();
    MediumOutcome clearCard(const CardMark &card);
    MediumOutcome clearIButton(const RomId &rom);

    std::unique_ptr<MemoryImage> m_image = std::make_unique<MemoryImage>();
    int m_cardSize = 0;
    const Registry &m_registry;
    CardReader &m_cardReader;
    OneWireLink &m_oneWireLink;
    platform::Dialogs &m_dialogs;
    QString m_dataFolder;
};
