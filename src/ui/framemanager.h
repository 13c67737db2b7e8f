#pragma once

#include "media/cardreader.h"
#include "media/onewirelink.h"
#include "platform/memoryimage.h"

#include <QGroupBox>

#include <memory>
#include <span>
#include <variant>

class Registry;
namespace platform {
class Dialogs;
}
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The manager medium an image was read from, as it was when read: a card
// (read whole, so the image's length is its capacity) or a memory iButton.
using ManagerMedium = std::variant<CardMark, RomId>;

// The manager screen: the activity data read from a manager card or
// I-Button, one record at a time. It keeps its own copy of the image it
// shows, so other media read meanwhile do not change what it browses.
class FrameManager : public QGroupBox
{
    Q_OBJECT
public:
    // dateFormat is the installation's DateFormat setting: "US" or another.
    FrameManager(const Registry &registry, CardReader &cardReader, OneWireLink &oneWireLink,
                 platform::Dialogs &dialogs, QString dataFolder, const QString &dateFormat,
                 QWidget *parent = nullptr);

    enum class MediumOutcome { Kept, Cleared, ClearFailed };

    // Takes the bytes read from a manager medium as the screen's image,
    // shows record 1, appends every record to the site and unit files, and
    // offers to clear the medium: only when all of its data reached the
    // files, and only the very medium that was read.
    MediumOutcome saveActivityData(std::span<const std::uint8_t> read, const ManagerMedium &medium);

    // Shows record n (from 1) of the screen's image; 0 clears the display.
    void showActivityRecord(int n);
    const MemoryImage &image() const { return *m_image; }

    void cmdFirst_Click();
    void cmdLast_Click();
    void cmdNext_Click();
    void cmdPrevious_Click();

    QGroupBox *FrameActivity; // "Activity Data"
    QPlainTextEdit *txtActivity;
    QLabel *Label19;
    QLabel *lblRecordSite;
    QLabel *Label23;
    QLabel *lblrecordUnit;
    QLabel *Label20;
    QLabel *lblReadingDate;

    QGroupBox *FrameRecord; // "Display Record"
    QPushButton *cmdFirst;
    QPushButton *cmdPrevious;
    QPushButton *cmdNext;
    QPushButton *cmdLast;
    QLabel *LabelRecord;
    QLabel *lblRecordNumber;
    QLabel *lblRecordCount;

    QPushButton *cmdBack; // member 0 of the main window's back-button group

Q_SIGNALS:
    void statusChanged(const QString &status);
    // Progress of an I-Button write, 0..100; -1 when it is over.
    void progressChanged(int percent);

private:
    void showNumberedRecord(int n);
    int shownNumber(const QLabel *label) const;

    bool exportRecords();
    MediumOutcome clearCard(const CardMark &card);
    MediumOutcome clearIButton(const RomId &rom);

    std::unique_ptr<MemoryImage> m_image = std::make_unique<MemoryImage>();
    const Registry &m_registry;
    CardReader &m_cardReader;
    OneWireLink &m_oneWireLink;
    platform::Dialogs &m_dialogs;
    QString m_dataFolder;
    const QString &m_dateFormat;
    int m_cardSize = 0;
};
