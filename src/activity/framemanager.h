#pragma once

#include <QGroupBox>

struct MemoryImage;
class Registry;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The manager screen: the activity data read from a manager card or
// I-Button, one record at a time.
class FrameManager : public QGroupBox
{
    Q_OBJECT
public:
    FrameManager(const MemoryImage &memoryImage, const Registry &registry,
                 QWidget *parent = nullptr);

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

private:
    void showNumberedRecord(int n);
    int shownNumber(const QLabel *label) const;

    const MemoryImage &m_memoryImage;
    const Registry &m_registry;
    int m_cardSize = 0;
};
