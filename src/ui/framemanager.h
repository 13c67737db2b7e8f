#pragma once

#include "platform/memoryimage.h"

#include <QGroupBox>

#include <memory>

class Registry;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The manager screen: the activity data read from a manager card or
// I-Button, one record at a time. It keeps its own copy of the image it
// was handed, so other media read meanwhile do not change what it browses.
class FrameManager : public QGroupBox
{
    Q_OBJECT
public:
    explicit FrameManager(const Registry &registry, QWidget *parent = nullptr);

    // Takes the image of a manager medium and shows its record 1, or "No
    // Data". cardSize is the card's capacity, 0 for an I-Button.
    void showImage(const MemoryImage &image, int cardSize);
    // Browses image from now on, the record shown left as it is.
    void followImage(const MemoryImage &image);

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

    QPushButton *cmdCharts;
    QPushButton *cmdBack; // member 0 of the main window's back-button group

private:
    void showNumberedRecord(int n);
    int shownNumber(const QLabel *label) const;

    std::unique_ptr<MemoryImage> m_image = std::make_unique<MemoryImage>();
    const Registry &m_registry;
    int m_cardSize = 0;
};
