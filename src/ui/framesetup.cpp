/*
 * Runs the unit setup screen: builds two tabs of settings and moves them between the widgets and a
 * UnitSettings value, which encodeMemory and decodeMemory turn into and out of the shared memory
 * image. The save and load handlers wrap those two steps around the file dialogs and setup file
 * format. HideFeatures reshapes the form for the chosen unit model from a table of two feature
 * bytes per model. Checkbox interlocks keep the I-Button reset from being ticked together with
 * magnet or clock-in mode, and the selected site position is kept on the registry.
 */
#include "framesetup.h"

#include "listview.h"
#include "named.h"
#include "platform/atomicfile.h"
#include "platform/dialogs.h"
#include "registry/registry.h"
#include "settings/setupfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using namespace setup;

namespace {

// Reads one bit counting from the least significant: byte 0x24 gives true for bit 5 and false for
// bit 4.
bool featureBit(int byte, int bit)
{
    return (byte >> bit) & 1;
}

// The file dialogs match patterns case-sensitively here.
QString setupFileFilter()
{
    return QStringLiteral("Setup files (*.txt *.TXT *.Txt)");
}

} // namespace

Framesetup::Framesetup(Registry &registry, MemoryImage &memoryImage, platform::Dialogs &dialogs,
                       QString dataFolder, QWidget *parent)
    : QGroupBox(QStringLiteral("Setup Orvane"), parent)
    , SSTab1(named(new QTabWidget, "SSTab1"))
    , Label12_9(named(new QLabel(QStringLiteral("Site")), "Label12_9"))
    , ComboSites4(named(new QComboBox, "ComboSites4"))
    , cmdSave(named(new QPushButton(QStringLiteral("Save Setup to File")), "cmdSave"))
    , cmdLoad(named(new QPushButton(QStringLiteral("Load Setup from File")), "cmdLoad"))
    , cmdWrite {named(new QPushButton(QStringLiteral("Make Setup Card")), "cmdWrite", 0),
                named(new QPushButton(QStringLiteral("Make Read Setup Card")), "cmdWrite", 1)}
    , cmdRead(named(new QPushButton(QStringLiteral("Read Card")), "cmdRead"))
    , cmdBack(named(new QPushButton(QStringLiteral("Back to Main Options")), "cmdBack", 2))
    , m_registry(registry)
    , m_memoryImage(memoryImage)
    , m_dialogs(dialogs)
    , m_dataFolder(std::move(dataFolder))
{
    setObjectName(QStringLiteral("Framesetup"));
    SSTab1->addTab(buildConfigurationTab(), QStringLiteral("Orvane Configuration"));
    SSTab1->addTab(buildSmsTab(), QStringLiteral("SMS setup"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(SSTab1);
    // The lists are filled before setValues selects indexes in them, and the handlers are
    // connected only afterwards, so putting the default settings on screen fires no interlock or
    // click handler.
    fillLists();
    setValues(UnitSettings {});
    connectHandlers();
    connect(&m_registry, &Registry::sitesLoaded, this, &Framesetup::showSites);
}

void Framesetup::connectHandlers()
{
    // The interlocks react to every change to ticked, by the user or by code.
    connect(chkIbuttonReset, &QCheckBox::toggled, this, [this](bool ticked) {
        // Ticking the I-Button reset unticks magnet and clock-in mode; ticking magnet unticks the
        // I-Button reset, while ticking clock-in mode has no handler and unticks nothing.
        if (ticked) {
            chkMagnet->setChecked(false);
            chkClockInMode->setChecked(false);
        }
    });
    connect(chkMagnet, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked)
            chkIbuttonReset->setChecked(false);
    });
    // activated fires on user choices only; an index set from code, as setValues sets the site,
    // does not reach these handlers.
    connect(CmbModel, &QComboBox::activated, this, &Framesetup::CmbModel_Click);
    connect(ComboSites4, &QComboBox::activated, this, &Framesetup::ComboSites4_Click);
    connect(cmdSave, &QPushButton::clicked, this, &Framesetup::cmdSave_Click);
    connect(cmdLoad, &QPushButton::clicked, this, &Framesetup::cmdLoad_Click);
}

void Framesetup::showSites()
{
    showList(ComboSites4,
             siteListWithExtra(m_registry, QStringLiteral("Unknown"), m_registry.setupSitePos));
}

UnitSettings Framesetup::values() const
{
    // Reads every control into a fresh UnitSettings; list choices are stored as indexes, and
    // number fields stay as the raw text typed.
    UnitSettings s;
    s.sitePosition = ComboSites4->currentIndex();
    s.countdown = chkCountdown->isChecked();
    s.negative = chkNegative->isChecked();
    s.sound = chkSound->isChecked();
    s.countMinutes = chkCountMinutes->isChecked();
    s.clockInMode = chkClockInMode->isChecked();
    s.clock = chkClock->isChecked();
    s.hourStyle = cmbHourStyle->currentIndex();
    s.soundSeconds = txtSound->text();
    s.switches = chkSwitches->isChecked();
    s.presses = txtPresses->text();
    s.filter = txtFilter->text();
    s.footfall = cmbFootFall->currentIndex();
    s.nightOff = chkNightOff->isChecked();
    s.upCounter = chkUpCounter->isChecked();
    s.date = chkDate->isChecked();
    s.dayOfWeek = chkDay->isChecked();
    s.memoryBars = chkMemory->isChecked();
    s.battery = chkBattery->isChecked();
    s.logo = chkLogo->isChecked();
    s.dayDateWithClock = chkDayDate->isChecked();
    s.flashInspection = chkInspection->isChecked();
    s.dateStyle = cmbDateStyle->currentIndex();
    s.cardReset = chkCardReset->isChecked();
    s.magnet = chkMagnet->isChecked();
    s.infraRed = chkIR->isChecked();
    s.iButtonReset = chkIbuttonReset->isChecked();
    s.daylightSaving = ComboDST->currentIndex();
    s.clockRatio = cmbClock->currentIndex();
    s.inspectionRatio = cmbInspection->currentIndex();
    for (int d = 0; d < dayCount; ++d)
        s.days[d] = {txtDayCount[d]->text(), txtNightCount[d]->text(),
                     cmbNightStart[d]->currentIndex(), cmbNightEnd[d]->currentIndex()};
    for (int i = 0; i < phoneCount; ++i) {
        s.phones[i].number = txtPhone[i]->text();
        // triggerBoxes gives phone i's row of trigger ticks in the order of its triggers array.
        const auto boxes = triggerBoxes(i);
        for (int k = 0; k < triggerCount; ++k)
            s.phones[i].triggers[k] = boxes[k]->isChecked();
    }
    s.repeatMinutes = txtRepeat->text();
    s.smsLimit = txtSMSlimit->text();
    s.footfallTrigger = txtFootfallTrigger->text();
    for (int i = 0; i < messageCount; ++i)
        s.messages[i] = txtMessage[i]->text();
    return s;
}

void Framesetup::setValues(const UnitSettings &s)
{
    // Settings with magnet, clock-in mode and I-Button reset all set end with only I-Button reset
    // ticked, since chkIbuttonReset is set after the other two and its interlock unticks them.
    ComboSites4->setCurrentIndex(s.sitePosition);
    chkClock->setChecked(s.clock);
    chkClockInMode->setChecked(s.clockInMode);
    chkCountMinutes->setChecked(s.countMinutes);
    chkNegative->setChecked(s.negative);
    chkCountdown->setChecked(s.countdown);
    cmbHourStyle->setCurrentIndex(s.hourStyle);
    cmbDateStyle->setCurrentIndex(s.dateStyle);
    chkInspection->setChecked(s.flashInspection);
    chkDayDate->setChecked(s.dayDateWithClock);
    chkLogo->setChecked(s.logo);
    chkBattery->setChecked(s.battery);
    chkMemory->setChecked(s.memoryBars);
    chkDay->setChecked(s.dayOfWeek);
    chkDate->setChecked(s.date);
    chkCardReset->setChecked(s.cardReset);
    chkMagnet->setChecked(s.magnet);
    chkIR->setChecked(s.infraRed);
    chkIbuttonReset->setChecked(s.iButtonReset);
    ComboDST->setCurrentIndex(s.daylightSaving);
    cmbInspection->setCurrentIndex(s.inspectionRatio);
    cmbClock->setCurrentIndex(s.clockRatio);
    chkSound->setChecked(s.sound);
    txtSound->setText(s.soundSeconds);
    chkSwitches->setChecked(s.switches);
    txtPresses->setText(s.presses);
    txtFilter->setText(s.filter);
    for (int d = 0; d < dayCount; ++d) {
        txtDayCount[d]->setText(s.days[d].dayCount);
        txtNightCount[d]->setText(s.days[d].nightCount);
        cmbNightStart[d]->setCurrentIndex(s.days[d].nightStart);
        cmbNightEnd[d]->setCurrentIndex(s.days[d].nightEnd);
    }
    for (int i = 0; i < phoneCount; ++i) {
        const auto boxes = triggerBoxes(i);
        for (int k = 0; k < triggerCount; ++k)
            boxes[k]->setChecked(s.phones[i].triggers[k]);
    }
    txtRepeat->setText(s.repeatMinutes);
    txtSMSlimit->setText(s.smsLimit);
    txtFootfallTrigger->setText(s.footfallTrigger);
    for (int i = 0; i < phoneCount; ++i)
        txtPhone[i]->setText(s.phones[i].number);
    for (int i = 0; i < messageCount; ++i)
        txtMessage[i]->setText(s.messages[i]);
    chkUpCounter->setChecked(s.upCounter);
    chkNightOff->setChecked(s.nightOff);
    cmbFootFall->setCurrentIndex(s.footfall);
}

void Framesetup::encodeMemory()
{
    UnitSettings settings = values();
    setup::encodeMemory(settings, m_registry, m_memoryImage);
    // The filter text is copied back after encoding so the field shows the filter as the encoder
    // left it in the settings.
    txtFilter->setText(settings.filter);
}

void Framesetup::decodeMemory(ImageSource source)
{
    const QString refusal = kindRefusal(m_memoryImage, source);
    // A non-empty refusal stops here with an error box, leaving the screen and the registry
    // untouched.
    if (!refusal.isEmpty()) {
        m_dialogs.messageBox(refusal, QStringLiteral("Error"), MsgIcon::Critical);
        return;
    }
    // Decodes with the current screen values passed along, then stores the decoded site position
    // on the registry so showSites passes that position from then on.
    const UnitSettings decoded = setup::decodeMemory(m_memoryImage, source, m_registry, values());
    setValues(decoded);
    m_registry.setupSitePos = decoded.sitePosition;
}

void Framesetup::HideFeatures()
{
    // Out-of-range model indexes are clamped to 0 to 7, so an empty selection (-1) reads model 0;
    // a is the model's first feature byte, b its second.
    const auto model = std::size_t(std::clamp(CmbModel->currentIndex(), 0, 7));
    const int a = modelFeatures[2 * model];
    const int b = modelFeatures[2 * model + 1];
    // Hides a feature's controls; the listed boxes are also unticked.
    auto feature = [](bool present, std::initializer_list<QWidget *> controls,
                      std::initializer_list<QCheckBox *> cleared = {}) {
        for (QWidget *control : controls)
            control->setHidden(!present);
        // Boxes not listed in cleared keep their tick while hidden, as magnet, infra-red and card
        // reset do.
        if (!present) {
            for (QCheckBox *box : cleared)
                box->setChecked(false);
        }
    };

    feature(featureBit(b, 0), {chkSound, txtSound, Labelsound}, {chkSound});
    feature(featureBit(b, 1), {chkSwitches, txtPresses, LabelSwitch}, {chkSwitches});
    feature(featureBit(b, 4), {chkClockInMode}, {chkClockInMode});
    feature(featureBit(a, 6), {chkNegative, chkUpCounter}, {chkNegative, chkUpCounter});
    feature(featureBit(b, 5), {cmbFootFall, LabelFootFall, txtFilter, Label29});
    // Footfall has no tick box, so losing the feature sets the combo to FootfallOff instead.
    if (!featureBit(b, 5))
        cmbFootFall->setCurrentIndex(FootfallOff);
    feature(featureBit(a, 7), {chkIbuttonReset}, {chkIbuttonReset});
    feature(featureBit(a, 5),
            {FrameClock, chkClock, chkDate, chkDay, chkDayDate, LabelDateStyle, cmbDateStyle},
            {chkClock});
    feature(featureBit(a, 4), {chkMagnet});
    feature(featureBit(a, 3), {chkIR});
    feature(featureBit(a, 2), {chkCardReset});
    feature(featureBit(b, 3), {chkMemory}, {chkMemory});

    // Bit 0 of a enables the night fields and bit 1 the per-day rows; without bit 1 only the first
    // row shows, e.g. night set and week clear leaves row 0 with its night fields and hides every
    // day label.
    const bool night = featureBit(a, 0);
    const bool week = featureBit(a, 1);
    Labeltiming1->setText(night ? QStringLiteral("\"Day\" Reset Value")
                                : QStringLiteral("Reset Value"));
    for (QLabel *heading : {labeltiming2, LabelTiming3, labelTiming4})
        heading->setHidden(!night);
    for (int d = 0; d < dayCount; ++d) {
        const bool shown = d == 0 || week;
        LblDay[d]->setHidden(!week);
        txtDayCount[d]->setHidden(!shown);
        for (QWidget *nightField :
             {static_cast<QWidget *>(txtNightCount[d]), static_cast<QWidget *>(cmbNightStart[d]),
              static_cast<QWidget *>(cmbNightEnd[d])})
            nightField->setHidden(!(shown && night));
    }
    feature(night, {chkNightOff}, {chkNightOff});
}

void Framesetup::enableSetupButtons(bool enabled)
{
    // cmdBack is not among them, so leaving the screen stays possible while these are disabled.
    for (QPushButton *button : {cmdRead, cmdWrite[0], cmdWrite[1], cmdLoad, cmdSave})
        button->setEnabled(enabled);
}

void Framesetup::CmbModel_Click()
{
    HideFeatures();
}

void Framesetup::ComboSites4_Click()
{
    m_registry.setupSitePos = ComboSites4->currentIndex();
}

void Framesetup::cmdSave_Click()
{
    // The image is rebuilt from the screen before the dialog, so it changes even when the save is
    // cancelled.
    encodeMemory();
    QString path
            = m_dialogs.saveFileName(QStringLiteral("File Save"), m_dataFolder, setupFileFilter());
    if (path.isEmpty())
        return;
    path = setupfile::withTxtExtension(path, true);
    // An existing file is replaced only after OK on the warning.
    if (QFile::exists(path)
        && m_dialogs.messageBox(QStringLiteral("Overwrite Existing File"),
                                QStringLiteral("Warning"), MsgIcon::Exclamation,
                                MsgButtons::OkCancel)
                   != MsgAnswer::Ok)
        return;
    QString error;
    // replaceFile reports failure through error, which is shown after the fixed message.
    if (!replaceFile(path, setupfile::content(m_memoryImage), &error))
        platform::reportError(m_dialogs, QStringLiteral("Error Writing Data To File : "), error);
}

void Framesetup::cmdLoad_Click()
{
    QString path
            = m_dialogs.openFileName(QStringLiteral("Open File"), m_dataFolder, setupFileFilter());
    if (path.isEmpty())
        return;
    path = setupfile::withTxtExtension(path, false);
    QFile file(path);
    // The path is checked after the extension is applied, so that exact name must exist as a
    // regular file.
    if (!QFileInfo(path).isFile()) {
        m_dialogs.messageBox(QStringLiteral("Invalid Filename"), QStringLiteral("Error"),
                             MsgIcon::Critical);
        return;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        platform::reportError(m_dialogs, QStringLiteral("Error Loading Data File routine : "),
                              file.errorString());
        return;
    }
    // The file's bytes go into the memory image before decoding, so an image that decodeMemory
    // refuses still replaces the image contents while the screen keeps its values.
    setupfile::read(file.readAll(), m_memoryImage);
    decodeMemory(ImageSource::SetupFile);
}
