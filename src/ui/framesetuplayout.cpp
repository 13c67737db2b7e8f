// The setup screen's controls: the configuration and SMS tabs and the lists
// they offer. The rest of the screen is in framesetup.cpp.

#include "framesetup.h"

#include "listview.h"
#include "named.h"
#include "registry/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace setup;

namespace {

// Indexed by day from 0 at Sunday, so dayCount must not exceed these seven names; each day's row
// label and accessible names come from here.
const QStringList dayNames
        = {QStringLiteral("Sunday"),    QStringLiteral("Monday"),   QStringLiteral("Tuesday"),
           QStringLiteral("Wednesday"), QStringLiteral("Thursday"), QStringLiteral("Friday"),
           QStringLiteral("Saturday")};

// Column headings of the SMS grid and labels of the message rows; the order must match
// triggerBoxes, and triggerCount and messageCount must not exceed these five names.
const QStringList triggerNames
        = {QStringLiteral("Inspection Due"), QStringLiteral("Repeat when negative"),
           QStringLiteral("Poor Presses"), QStringLiteral("Battery Low"),
           QStringLiteral("Footfall Limit")};

QCheckBox *check(const char *name, const QString &caption)
{
    return named(new QCheckBox(caption), name);
}

QLabel *label(const char *name, const QString &caption)
{
    return named(new QLabel(caption), name);
}

// Caps a line edit's width for short numbers; the reset value boxes pass 80 instead of the default
// 60.
QLineEdit *numberBox(QLineEdit *box, int width = 60)
{
    box->setMaximumWidth(width);
    return box;
}

// A label and its control on one row, the label naming the control for
// screen readers.
QHBoxLayout *labelled(QLabel *caption, QWidget *control)
{
    caption->setBuddy(control);
    auto *row = new QHBoxLayout;
    row->addWidget(caption);
    row->addWidget(control);
    // The stretch keeps label and control at their natural width on the left; callers that add
    // widgets insert at count() - 1 to land just before it.
    row->addStretch(1);
    return row;
}

} // namespace

QWidget *Framesetup::buildConfigurationTab()
{
    // The special options box holds only the unit model combo, which stays empty until fillLists
    // adds the models.
    Frame4 = named(new QGroupBox(QStringLiteral("Special Options")), "Frame4");
    Label14 = label("Label14", QStringLiteral("Unit Model"));
    CmbModel = named(new QComboBox, "CmbModel");
    auto *special = new QVBoxLayout(Frame4);
    special->addLayout(labelled(Label14, CmbModel));
    special->addStretch(1);

    // Operating modes on the left, with display modes, clock and special options stacked beside
    // them.
    auto *top = new QHBoxLayout;
    top->addWidget(buildOperatingModes());
    auto *middle = new QVBoxLayout;
    middle->addWidget(buildDisplayModes());
    middle->addWidget(buildClock());
    middle->addWidget(Frame4);
    top->addLayout(middle);

    // Label12_9, ComboSites4 and the command buttons are not made by this method, so they must
    // exist before it runs; labelled also makes Label12_9 the site combo's buddy.
    auto *site = labelled(Label12_9, ComboSites4);
    ComboSites4->setMinimumWidth(200);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {cmdSave, cmdLoad, cmdWrite[0], cmdWrite[1], cmdRead})
        buttons->addWidget(button);
    // The stretch pushes cmdBack to the far right, apart from the media buttons.
    buttons->addStretch(1);
    buttons->addWidget(cmdBack);

    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    auto *upper = new QHBoxLayout;
    // Stretch factors 3 and 4 give the reset values grid four sevenths of any spare width.
    upper->addLayout(top, 3);
    upper->addWidget(buildResetValues(), 4);
    layout->addLayout(upper);
    layout->addLayout(site);
    layout->addStretch(1);
    layout->addLayout(buttons);
    return tab;
}

QGroupBox *Framesetup::buildOperatingModes()
{
    FrameTimings = named(new QGroupBox(QStringLiteral("Operating Modes")), "FrameTimings");
    chkCountdown = check("chkCountdown", QStringLiteral("Countdown"));
    chkNegative = check("chkNegative", QStringLiteral("Negative Counts Allowed"));
    chkUpCounter = check("chkUpCounter", QStringLiteral("UP counter"));
    chkCountMinutes = check("chkCountMinutes", QStringLiteral("Minutes only"));
    chkClock = check("chkClock", QStringLiteral("Display Clock"));
    chkClockInMode = check("chkClockInMode", QStringLiteral("\"Clock In\" modes"));
    chkNightOff = check("chkNightOff", QStringLiteral("OFF at Night"));
    chkCardReset = check("chkCardReset", QStringLiteral("\"Reset\" by Smart Card"));
    chkMagnet = check("chkMagnet", QStringLiteral("\"Reset\" by Switch/magnet"));
    chkIR = check("chkIR", QStringLiteral("\"Reset\" by IR"));
    chkIbuttonReset = check("chkIbuttonReset", QStringLiteral("\"Reset\" by I-Button"));
    chkSound = check("chkSound", QStringLiteral("Sound ON"));
    Labelsound = label("Labelsound", QStringLiteral("Repeat every"));
    txtSound = numberBox(named(new QLineEdit, "txtSound"));
    Label30 = label("Label30", QStringLiteral("seconds"));
    chkSwitches = check("chkSwitches", QStringLiteral("Switches ON"));
    LabelSwitch = label("LabelSwitch", QStringLiteral("Poor presses"));
    txtPresses = numberBox(named(new QLineEdit, "txtPresses"));
    LabelFootFall = label("LabelFootFall", QStringLiteral("Footfall"));
    cmbFootFall = named(new QComboBox, "cmbFootFall");
    Label29 = label("Label29", QStringLiteral("Filter"));
    txtFilter = numberBox(named(new QLineEdit, "txtFilter"));

    // The eleven plain check boxes come first, one per line, then three rows that each mix a check
    // box or label with its input.
    auto *layout = new QVBoxLayout(FrameTimings);
    for (QCheckBox *box :
         {chkCountdown, chkNegative, chkUpCounter, chkCountMinutes, chkClock, chkClockInMode,
          chkNightOff, chkCardReset, chkMagnet, chkIR, chkIbuttonReset})
        layout->addWidget(box);
    // labelled gives [Labelsound, txtSound, stretch]; inserting chkSound at 0 and then Label30 at
    // count() - 1 = 3 gives chkSound, Labelsound, txtSound, Label30, stretch.
    auto *sound = labelled(Labelsound, txtSound);
    sound->insertWidget(0, chkSound);
    sound->insertWidget(sound->count() - 1, Label30);
    layout->addLayout(sound);
    auto *switches = labelled(LabelSwitch, txtPresses);
    switches->insertWidget(0, chkSwitches);
    layout->addLayout(switches);
    // From [LabelFootFall, cmbFootFall, stretch], each insert at count() - 1 lands just before the
    // stretch, so the row ends Label29, txtFilter, stretch.
    auto *footfall = labelled(LabelFootFall, cmbFootFall);
    footfall->insertWidget(footfall->count() - 1, Label29);
    footfall->insertWidget(footfall->count() - 1, txtFilter);
    // labelled only set LabelFootFall's buddy, so the second label on the row needs its own.
    Label29->setBuddy(txtFilter);
    layout->addLayout(footfall);
    layout->addStretch(1);
    return FrameTimings;
}

QGroupBox *Framesetup::buildDisplayModes()
{
    FrameDisplay = named(new QGroupBox(QStringLiteral("Display Modes")), "FrameDisplay");
    chkDate = check("chkDate", QStringLiteral("Date"));
    chkDay = check("chkDay", QStringLiteral("Day Of Week"));
    chkDayDate = check("chkDayDate", QStringLiteral("Day/Date only with Clock"));
    chkMemory = check("chkMemory", QStringLiteral("Memory Bars"));
    chkBattery = check("chkBattery", QStringLiteral("Battery State"));
    chkLogo = check("chkLogo", QStringLiteral("Logo"));
    chkInspection = check("chkInspection", QStringLiteral("Flash \"Inspection Now Due\""));
    LabelDateStyle = label("LabelDateStyle", QStringLiteral("Date Style"));
    cmbDateStyle = named(new QComboBox, "cmbDateStyle");

    auto *layout = new QGridLayout(FrameDisplay);
    const QList<QCheckBox *> boxes
            = {chkDate, chkDay, chkDayDate, chkMemory, chkBattery, chkLogo, chkInspection};
    // Two check boxes per row: box i goes to row i / 2, column i % 2, so chkInspection (i = 6)
    // sits alone at row 3, column 0, leaving row 4 for the date style spanning both columns.
    for (int i = 0; i < boxes.size(); ++i)
        layout->addWidget(boxes[i], i / 2, i % 2);
    layout->addLayout(labelled(LabelDateStyle, cmbDateStyle), 4, 0, 1, 2);
    return FrameDisplay;
}

QGroupBox *Framesetup::buildClock()
{
    FrameClock = named(new QGroupBox(QStringLiteral("Clock")), "FrameClock");
    LabelClockStyle = label("LabelClockStyle", QStringLiteral("Clock Style"));
    cmbHourStyle = named(new QComboBox, "cmbHourStyle");
    Label13 = label("Label13", QStringLiteral("Daylight Saving"));
    ComboDST = named(new QComboBox, "ComboDST");
    Label25 = label("Label25", QStringLiteral("Clock Display"));
    cmbClock = named(new QComboBox, "cmbClock");
    Label26 = label("Label26", QStringLiteral("Inspection Display"));
    cmbInspection = named(new QComboBox, "cmbInspection");

    // Each label is paired with its combo on one row; the combos stay empty until fillLists.
    auto *layout = new QFormLayout(FrameClock);
    layout->addRow(LabelClockStyle, cmbHourStyle);
    layout->addRow(Label13, ComboDST);
    layout->addRow(Label25, cmbClock);
    layout->addRow(Label26, cmbInspection);
    return FrameClock;
}

QGroupBox *Framesetup::buildResetValues()
{
    frmDayNight = named(new QGroupBox(QStringLiteral("Reset Values")), "frmDayNight");
    Labeltiming1 = label("Labeltiming1", QStringLiteral("\"Day\" Reset Value"));
    labeltiming2 = label("labeltiming2", QStringLiteral("\"Night\" Reset Value"));
    LabelTiming3 = label("LabelTiming3", QStringLiteral("\"Night\" Start Time"));
    labelTiming4 = label("labelTiming4", QStringLiteral("\"Night\" End Time"));

    // Row 0 holds the headings in columns 1 to 4, above column 0's day names; day d fills row d +
    // 1.
    auto *grid = new QGridLayout(frmDayNight);
    const QList<QLabel *> headings = {Labeltiming1, labeltiming2, LabelTiming3, labelTiming4};
    for (int column = 0; column < headings.size(); ++column) {
        // Word wrap lets the long headings break over lines instead of widening their columns.
        headings[column]->setWordWrap(true);
        grid->addWidget(headings[column], 0, column + 1);
    }
    for (int d = 0; d < dayCount; ++d) {
        const QString &day = dayNames[d];
        // The indexed named gives names such as LblDay_0, one per day, matching the arrays indexed
        // by d.
        LblDay[d] = named(new QLabel(day), "LblDay", d);
        txtDayCount[d] = numberBox(named(new QLineEdit, "txtDayCount", d), 80);
        txtNightCount[d] = numberBox(named(new QLineEdit, "txtNightCount", d), 80);
        cmbNightStart[d] = named(new QComboBox, "cmbNightStart", d);
        cmbNightEnd[d] = named(new QComboBox, "cmbNightEnd", d);
        // These fields have no buddy label, only the column headings, so each gets an accessible
        // name built from its day, such as "Monday night start time".
        txtDayCount[d]->setAccessibleName(day + QStringLiteral(" day reset value"));
        txtNightCount[d]->setAccessibleName(day + QStringLiteral(" night reset value"));
        cmbNightStart[d]->setAccessibleName(day + QStringLiteral(" night start time"));
        cmbNightEnd[d]->setAccessibleName(day + QStringLiteral(" night end time"));
        grid->addWidget(LblDay[d], d + 1, 0);
        grid->addWidget(txtDayCount[d], d + 1, 1);
        grid->addWidget(txtNightCount[d], d + 1, 2);
        grid->addWidget(cmbNightStart[d], d + 1, 3);
        grid->addWidget(cmbNightEnd[d], d + 1, 4);
    }
    // Stretching the row after the last day keeps the day rows together at the top when the box is
    // taller than they need.
    grid->setRowStretch(dayCount + 1, 1);
    return frmDayNight;
}

QWidget *Framesetup::buildSmsTab()
{
    auto *tab = new QWidget;
    auto *layout = new QVBoxLayout(tab);
    layout->addWidget(buildSmsControl());
    layout->addWidget(buildSmsMessages());
    layout->addStretch(1);
    return tab;
}

QGroupBox *Framesetup::buildSmsControl()
{
    FrameSMScontrol = named(new QGroupBox(QStringLiteral("SMS Control")), "FrameSMScontrol");
    // The grid gets no parent here; it joins the box's layout at the end, below the heading and
    // phone rows it is about to hold.
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Phone Number")), 0, 0);
    // Row 0: a heading over the phone column and one per trigger, centred over its check box
    // column.
    for (int k = 0; k < triggerCount; ++k)
        grid->addWidget(new QLabel(triggerNames[k]), 0, k + 1, Qt::AlignHCenter);
    // Phone i fills row i + 1: its number in column 0, then trigger k's check box in column k + 1.
    for (int i = 0; i < phoneCount; ++i) {
        const QString phone = QStringLiteral("Phone %1").arg(i + 1);
        txtPhone[i] = named(new QLineEdit, "txtPhone", i);
        txtPhone[i]->setAccessibleName(phone + QStringLiteral(" number"));
        txtPhone[i]->setMinimumWidth(180);
        chkInspectionDue[i] = named(new QCheckBox, "chkInspectionDue", i);
        chkRepeat[i] = named(new QCheckBox, "chkRepeat", i);
        chkPoor[i] = named(new QCheckBox, "chkPoor", i);
        chkBatt[i] = named(new QCheckBox, "chkBatt", i);
        ChkFootfallLimit[i] = named(new QCheckBox, "ChkFootfallLimit", i);
        grid->addWidget(txtPhone[i], i + 1, 0);
        // triggerBoxes returns the boxes just made in triggerNames order, so column 3 (k = 2)
        // holds chkPoor under "Poor Presses".
        const auto boxes = triggerBoxes(i);
        for (int k = 0; k < triggerCount; ++k) {
            // The boxes have no caption, so each accessible name carries phone and trigger, for
            // example "Phone 1 Battery Low".
            boxes[k]->setAccessibleName(phone + u' ' + triggerNames[k]);
            grid->addWidget(boxes[k], i + 1, k + 1, Qt::AlignHCenter);
        }
    }

    txtRepeat = numberBox(named(new QLineEdit, "txtRepeat"));
    txtSMSlimit = numberBox(named(new QLineEdit, "txtSMSlimit"));
    txtFootfallTrigger = numberBox(named(new QLineEdit, "txtFootfallTrigger"), 80);
    auto *numbers = new QHBoxLayout;
    // These labels get no object names; labelled still makes each one the buddy of its field.
    numbers->addLayout(labelled(new QLabel(QStringLiteral("Repeat every (minutes)")), txtRepeat));
    numbers->addLayout(labelled(new QLabel(QStringLiteral("Max texts")), txtSMSlimit));
    numbers->addLayout(
            labelled(new QLabel(QStringLiteral("Footfall trigger")), txtFootfallTrigger));

    auto *layout = new QVBoxLayout(FrameSMScontrol);
    layout->addLayout(grid);
    layout->addLayout(numbers);
    return FrameSMScontrol;
}

QGroupBox *Framesetup::buildSmsMessages()
{
    FrameSMSmessages = named(new QGroupBox(QStringLiteral("SMS Messages")), "FrameSMSmessages");
    auto *layout = new QFormLayout(FrameSMSmessages);
    // Message i is labelled with triggerNames[i], so the message rows follow the same trigger
    // order as the SMS grid's columns.
    for (int i = 0; i < messageCount; ++i) {
        txtMessage[i] = named(new QLineEdit, "txtMessage", i);
        txtMessage[i]->setMaxLength(32); // the unit shows 32 characters
        layout->addRow(new QLabel(triggerNames[i]), txtMessage[i]);
        // Reads back the label the form holds for this field and makes it the field's buddy; the
        // cast relies on that label being the QLabel just added.
        qobject_cast<QLabel *>(layout->labelForField(txtMessage[i]))->setBuddy(txtMessage[i]);
    }
    return FrameSMSmessages;
}

// Gives one phone row's trigger boxes in triggerNames order; phone is not range-checked, so it
// must be below phoneCount, and buildSmsControl must already have made the boxes.
std::array<QCheckBox *, triggerCount> Framesetup::triggerBoxes(int phone) const
{
    return {chkInspectionDue[phone], chkRepeat[phone], chkPoor[phone], chkBatt[phone],
            ChkFootfallLimit[phone]};
}

// Fills combos made by the tab builders and ComboSites4, so it must run after they exist; a second
// call would add every item again, as only ComboSites4 is cleared first.
void Framesetup::fillLists()
{
    ComboDST->addItems({QStringLiteral("Off"), QStringLiteral("UK/Europe"), QStringLiteral("USA")});
    CmbModel->addItems({QStringLiteral("Bronze"), QStringLiteral("Bronze Plus"),
                        QStringLiteral("Silver"), QStringLiteral("Silver Plus"),
                        QStringLiteral("Gold")});
    // Gold is used as a position in the five models just added.
    CmbModel->setCurrentIndex(Gold);
    // Every day's start and end combos get the same list of night times.
    const QStringList times = nightTimeItems();
    for (int d = 0; d < dayCount; ++d) {
        cmbNightStart[d]->addItems(times);
        cmbNightEnd[d]->addItems(times);
    }
    cmbHourStyle->addItems({QStringLiteral("12 hour"), QStringLiteral("24 hour")});
    cmbDateStyle->addItems({QStringLiteral("dd/mm/yy"), QStringLiteral("mm/dd/yy")});
    // Sixteen choices from 1 to 16, so the item with text n sits at index n - 1.
    for (int n = 1; n <= 16; ++n) {
        cmbInspection->addItem(QString::number(n));
        cmbClock->addItem(QString::number(n));
    }
    cmbFootFall->addItems(
            {QStringLiteral("OFF"), QStringLiteral("Daily"), QStringLiteral("Hourly")});
    // Through showList the site list is replaced by None and Unknown, and index 1, Unknown, is
    // selected.
    showList(ComboSites4, {{QStringLiteral("None"), QStringLiteral("Unknown")}, 1});
}
