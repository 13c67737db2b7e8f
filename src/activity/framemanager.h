#pragma once

#include <QGroupBox>

struct MemoryImage;
class CardReader;
class OneWireLink;
class Registry;
namespace platform {
class Dialogs;
}
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The manager screen: the activity data read from a manager card or
// I-Button, one record at a time.
class FrameManager : public QGroupBox
{
    Q_OBJECT
public:
    // dateFormat is the installation's DateFormat setting: "US" or another.
    // iButtonPresent: an I-Button is on the reader now.
    FrameManager(MemoryImage &memoryImage, const Registry &registry, CardReader &cardReader,
                 OneWireLink &oneWireLink, const bool &iButtonPresent, platform::Dialogs &dialogs,
                 QString dataFolder, const QString &dateFormat, QWidget *parent = nullptr);

    enum class MediumOutcome { Kept, Cleared, ClearFailed };

    // After a manager medium was read into the memory image: shows record 1,
    // appends every record to the site and unit files, and offers to clear
    // the medium, but only when all of its data reached the files.
    MediumOutcome saveActivityData(bool fromIButton);

    // Shows record n (from 1) of the memory image; 0 clears the display.
    void showActivityRecord(int n);
    // The capacity of the card the image came from; 0 for an I-Button image.
    void setCardSize(int cardSize) { m_cardSize = cardSize; }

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
    MediumOutcome clearCard();
    MediumOutcome clearIButton();

    MemoryImage &m_memoryImage;
    const Registry &m_registry;
    CardReader &m_cardReader;
    OneWireLink &m_oneWireLink;
    const bool &m_iButtonPresent;
    platform::Dialogs &m_dialogs;
    QString m_dataFolder;
    const QString &m_dateFormat;
    int m_cardSize = 0;
};
