#pragma once

#include "settings/memorycodec.h"
#include "settings/unitsettings.h"

#include <QGroupBox>

#include <array>

struct MemoryImage;
class Registry;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
namespace platform {
class Dialogs;
}

// The setup screen: a unit's settings on two tabs, the unit model that shapes
// them, setup files, and the buttons that write and read setup media.
class Framesetup : public QGroupBox
{
    Q_OBJECT
public:
    Framesetup(Registry &registry, MemoryImage &memoryImage, platform::Dialogs &dialogs,
               QString dataFolder, QWidget *parent = nullptr);

    setup::UnitSettings values() const;
    // Puts settings on the screen in the order the image holds them, so the
    // reset-method interlocks react as they do to a decoded image.
    void setValues(const setup::UnitSettings &settings);

    // Builds the setup image from the screen into the memory image.
    void encodeMemory();
    // Puts the memory image on the screen, or refuses it for its medium.
    void decodeMemory(setup::ImageSource source);

    // Shows the settings the selected unit model has, clearing some of the
    // hidden ones.
    void HideFeatures();

    // The five buttons that read or write media and files, together.
    void enableSetupButtons(bool enabled);

    void cmdSave_Click();
    void cmdLoad_Click();
    void CmbModel_Click();
    void ComboSites4_Click();

    QTabWidget *SSTab1;

    // "Operating Modes"
    QGroupBox *FrameTimings;
    QCheckBox *chkCountdown;
    QCheckBox *chkNegative;
    QCheckBox *chkUpCounter;
    QCheckBox *chkCountMinutes;
    QCheckBox *chkClock;
    QCheckBox *chkClockInMode;
    QCheckBox *chkNightOff;
    QCheckBox *chkCardReset;
    QCheckBox *chkMagnet;
    QCheckBox *chkIR;
    QCheckBox *chkIbuttonReset;
    QCheckBox *chkSound;
    QLabel *Labelsound;
    QLineEdit *txtSound;
    QLabel *Label30; // "seconds", after the sound repeat
    QCheckBox *chkSwitches;
    QLabel *LabelSwitch;
    QLineEdit *txtPresses;
    QLabel *LabelFootFall;
    QComboBox *cmbFootFall;
    QLabel *Label29;
    QLineEdit *txtFilter;

    // "Display Modes"
    QGroupBox *FrameDisplay;
    QCheckBox *chkDate;
    QCheckBox *chkDay;
    QCheckBox *chkDayDate;
    QCheckBox *chkMemory;
    QCheckBox *chkBattery;
    QCheckBox *chkLogo;
    QCheckBox *chkInspection;
    QLabel *LabelDateStyle;
    QComboBox *cmbDateStyle;

    // "Clock"
    QGroupBox *FrameClock;
    QLabel *LabelClockStyle;
    QComboBox *cmbHourStyle;
    QLabel *Label13;
    QComboBox *ComboDST;
    QLabel *Label25;
    QComboBox *cmbClock;
    QLabel *Label26;
    QComboBox *cmbInspection;

    // "Reset Values", one row per day, Sunday first
    QGroupBox *frmDayNight;
    QLabel *Labeltiming1;
    QLabel *labeltiming2;
    QLabel *LabelTiming3;
    QLabel *labelTiming4;
    std::array<QLabel *, setup::dayCount> LblDay;
    std::array<QLineEdit *, setup::dayCount> txtDayCount;
    std::array<QLineEdit *, setup::dayCount> txtNightCount;
    std::array<QComboBox *, setup::dayCount> cmbNightStart;
    std::array<QComboBox *, setup::dayCount> cmbNightEnd;

    // "Special Options"
    QGroupBox *Frame4;
    QLabel *Label14;
    QComboBox *CmbModel;

    QLabel *Label12_9;
    QComboBox *ComboSites4;
    QPushButton *cmdSave;
    QPushButton *cmdLoad;
    std::array<QPushButton *, 2> cmdWrite; // Setup, Read Setup
    QPushButton *cmdRead;
    QPushButton *cmdBack; // member 2 of the main window's back-button group

    // "SMS setup"
    QGroupBox *FrameSMScontrol;
    std::array<QLineEdit *, setup::phoneCount> txtPhone;
    std::array<QCheckBox *, setup::phoneCount> chkInspectionDue;
    std::array<QCheckBox *, setup::phoneCount> chkRepeat;
    std::array<QCheckBox *, setup::phoneCount> chkPoor;
    std::array<QCheckBox *, setup::phoneCount> chkBatt;
    std::array<QCheckBox *, setup::phoneCount> ChkFootfallLimit;
    QLineEdit *txtRepeat;
    QLineEdit *txtSMSlimit;
    QLineEdit *txtFootfallTrigger;
    QGroupBox *FrameSMSmessages;
    std::array<QLineEdit *, setup::messageCount> txtMessage;

    // The site list as the registry holds it; also on every load of it.
    void showSites();

private:
    QWidget *buildConfigurationTab();
    QWidget *buildSmsTab();
    QGroupBox *buildOperatingModes();
    QGroupBox *buildDisplayModes();
    QGroupBox *buildClock();
    QGroupBox *buildResetValues();
    QGroupBox *buildSmsControl();
    QGroupBox *buildSmsMessages();
    void fillLists();
    void connectHandlers();
    std::array<QCheckBox *, setup::triggerCount> triggerBoxes(int phone) const;

    Registry &m_registry;
    MemoryImage &m_memoryImage;
    platform::Dialogs &m_dialogs;
    QString m_dataFolder;
};
