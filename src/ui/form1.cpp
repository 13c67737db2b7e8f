/*
 * Builds the main window as a stack of operation frames above a status row, and brings the program
 * up and down. The constructor only makes and wires objects; Form_Load then starts things in a
 * fixed order: single-instance lock, settings and language, title, company code, reader captions,
 * I-Button port, registry files and finally the card reader. The m_told flags record what the
 * screens made so far were told, so screens made later get the same. closeEvent runs Form_Unload,
 * which stops both poll timers, saves the settings only after a completed start-up and releases
 * the reader and the port.
 */
#include "form1.h"

#include "captions.h"
#include "formconfigure.h"
#include "frameadmin.h"
#include "framemanager.h"
#include "frameoperator.h"
#include "frameoptions.h"
#include "framesetup.h"
#include "frminstaller.h"
#include "mainwindowsize.h"
#include "media/cardcheck.h"
#include "media/mediawriter.h"
#include "named.h"
#include "platform/dialogs.h"
#include "platform/readerfaults.h"
#include "platform/serialport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// A start-up warning's reason follows its fixed text as a paragraph of its own.
QString withReason(const QString &reason)
{
    // An empty reason gives an empty string, so the message ends at its fixed text with no blank
    // lines after it.
    return reason.isEmpty() ? QString() : QStringLiteral("\r\n\r\n") + reason;
}

QString dataFile(const MachineServices &machine, const char *name)
{
    // The settings profile, the instance lock and the company file all live in the data folder.
    return QDir(machine.dataFolder).filePath(QLatin1String(name));
}

} // namespace

// Members are built in their header order, not this list's; the state members come first there, so
// each poll and helper is lent references to members already made, and Timer1 and Timer3 alias the
// polls' own timers.
Form1::Form1(MachineServices &machine, QWidget *parent)
    : QMainWindow(parent)
    , m_machine(machine)
    , m_profile(dataFile(machine, "Tarnell.ini"))
    , m_cardReader(machine.scmCards, machine.chipdriveCards, machine.dialogs)
    , m_registry(machine.dataFolder, machine.dialogs, machine.random)
    , m_oneWireLink(machine.serialPort)
    , m_operatorCards(m_cardReader, machine.dialogs, machine.random, m_operatorState)
    , m_cardPoll(m_cardReader, m_operatorCards, m_operatorState, m_session, m_registry,
                 machine.dialogs)
    , m_iButtonPoll(m_oneWireLink, m_session, machine.dialogs)
    , m_managerMedia(m_registry, m_cardReader, m_oneWireLink, machine.dialogs, machine.dataFolder)
    , frameOptions(new FrameOptions)
    , frameStatus(named(new QGroupBox(QStringLiteral("Status")), "frameStatus"))
    , LabelSt(named(new QLabel, "LabelSt"))
    , prgProg(named(new QProgressBar, "prgProg"))
    , Label18(named(new QLabel(QStringLiteral("Company Code :")), "Label18"))
    , lblcompanyCode(named(new QLabel, "lblcompanyCode"))
    , cmdsettings(named(new QPushButton(QStringLiteral("Settings")), "cmdsettings"))
    , cmdReaders(named(new QPushButton(QStringLiteral("Readers")), "cmdReaders"))
    , cmdExit(named(new QPushButton(QStringLiteral("Exit")), "cmdExit"))
    , Timer1(m_cardPoll.Timer1)
    , Timer3(m_iButtonPoll.Timer3)
    , m_instanceLock(dataFile(machine, "orvane-setup.lock"))
    , m_operationFrames(named(new QStackedWidget, "operationFrames"))
{
    setObjectName(QStringLiteral("Form1"));
    if (machine.readerWatch != nullptr)
        m_cardPoll.setReaderWatch(machine.readerWatch);
    // The options frame is the only one made here; the stack takes every frame added later through
    // addOperationFrame.
    m_operationFrames->addWidget(frameOptions);

    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    // Stretch 1 gives the frames all spare height; the status row keeps its natural height.
    layout->addWidget(m_operationFrames, 1);
    layout->addWidget(buildStatusRow());
    setCentralWidget(central);
    resize(mainWindowSize);

    // Wiring comes after the widgets exist, since it connects to frameOptions' buttons and the
    // status controls.
    connectNavigation();
    connectCharts();
    connectMediaActions();
    connectPolls();
    followRegistryLoads();
}

Form1::~Form1() = default;

QWidget *Form1::buildStatusRow()
{
    LabelSt->setAccessibleDescription(QStringLiteral("Status"));
    LabelSt->setMinimumWidth(280);
    prgProg->setAccessibleName(QStringLiteral("Progress"));
    prgProg->setValue(0);
    prgProg->setTextVisible(false);
    auto *statusLayout = new QVBoxLayout(frameStatus);
    statusLayout->addWidget(LabelSt);
    statusLayout->addWidget(prgProg);

    Label18->setBuddy(lblcompanyCode);
    lblcompanyCode->setAccessibleDescription(QStringLiteral("Company code"));

    auto *row = new QWidget;
    auto *rowLayout = new QGridLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // The status frame spans both rows of column 0 and takes the spare width; the company code
    // sits on the top row over columns 1 to 3, with the three buttons under it.
    rowLayout->addWidget(frameStatus, 0, 0, 2, 1);
    rowLayout->setColumnStretch(0, 1);
    auto *company = new QHBoxLayout;
    company->addWidget(Label18);
    company->addWidget(lblcompanyCode);
    company->addStretch(1);
    rowLayout->addLayout(company, 0, 1, 1, 3);
    rowLayout->addWidget(cmdsettings, 1, 1);
    rowLayout->addWidget(cmdReaders, 1, 2);
    rowLayout->addWidget(cmdExit, 1, 3);
    return row;
}

void Form1::connectNavigation()
{
    connect(frameOptions->cmdAdmin, &QPushButton::clicked, this, &Form1::cmdAdmin_Click);
    connect(frameOptions->cmdOp, &QPushButton::clicked, this, &Form1::cmdOp_Click);
    connect(frameOptions->cmdSetup, &QPushButton::clicked, this, &Form1::cmdSetup_Click);
    connect(frameOptions->cmdMgr, &QPushButton::clicked, this, &Form1::cmdMgr_Click);
    connect(cmdsettings, &QPushButton::clicked, this, &Form1::cmdsettings_Click);
    connect(cmdReaders, &QPushButton::clicked, this, &Form1::cmdReaders_Click);
    connect(cmdExit, &QPushButton::clicked, this, &Form1::cmdExit_Click);
}

QString Form1::applicationTitle()
{
    return QStringLiteral("Orvane Setup Utility");
}

bool Form1::Form_Load()
{
    // The random source was seeded from the clock when main() made it.
    const platform::InstanceLock::Outcome locked = m_instanceLock.tryLock();
    // Any outcome but Locked ends start-up: HeldElsewhere means another instance, and every other
    // outcome is reported as an unwritable data folder.
    if (locked != platform::InstanceLock::Outcome::Locked) {
        const QString text = locked == platform::InstanceLock::Outcome::HeldElsewhere
                                     ? applicationTitle() + QStringLiteral(" is already running!")
                                     : QStringLiteral("The data folder cannot be written: ")
                                               + m_machine.dataFolder;
        m_machine.dialogs.messageBox(text, applicationTitle(), MsgIcon::Exclamation);
        return false;
    }

    loadSettings(m_settings, m_profile);
    if (!m_settings.LanguageFile.isEmpty()) {
        // Captions from the language are applied here and again after updateCaptions below, so the
        // language's texts end up on top.
        m_language.languageLoaded = loadLanguageFile(m_settings.LanguageFile);
        if (m_language.languageLoaded)
            LoadControlLanguage(*this, m_language);
    }
    saveSettings(m_settings, m_profile);

    setWindowTitle(applicationTitle()
                   + QStringLiteral("   V%1.%2.%3")
                             .arg(ORVANE_VERSION_MAJOR)
                             .arg(ORVANE_VERSION_MINOR)
                             .arg(ORVANE_VERSION_PATCH));
    showOperationFrame(frameOptions);

    loadCompanyNumber(m_settings, m_profile, dataFile(m_machine, "kxcc1.lf"));
    // A card reader is skipped only when I-Buttons are on and cards off; with both off this stays
    // false and the card reader is still started.
    m_noCardReader = m_settings.IButtonON && !m_settings.CardON;
    // Without the card poll, which says it otherwise, the status starts here.
    followReaderSettings();
    if (m_noCardReader)
        LabelSt->setText(noMediumText(m_settings.IButtonON));
    // The setup screen was built with its default settings and "Gold".
    if (m_frames.setup != nullptr)
        m_frames.setup->cmdWrite[1]->setVisible(m_settings.ReadSetup);
    lblcompanyCode->setText(QString::number(m_settings.CompanyCode));
    mediaWriter->setCompanyCode(m_settings.CompanyCode);
    updateCaptions(*this, m_settings.CardON, m_settings.IButtonON);
    // The language's own captions win over the reader-dependent ones. The
    // file was read once already; its texts are applied again, not re-read.
    if (m_language.languageLoaded)
        LoadControlLanguage(*this, m_language);
    // Records that the language captions came last, so a screen made later gets them in the same
    // order.
    m_told.captions = ScreensTold::Captions::Language;
    openIButtonPort();
    loadRegistry();
    if (m_frames.setup != nullptr)
        m_frames.setup->HideFeatures();
    m_told.setupFeatures = true;

    // A reader that cannot be used yet is looked for by the poll.
    const bool cardsOn = !m_noCardReader;
    // startCardReader runs only when cards are in use, and returns false only when the user chose
    // to stop.
    if (cardsOn && !startCardReader())
        return false;
    // The poll is told either way, so with no card reader it knows not to look for one.
    m_cardPoll.setReaderInUse(cardsOn);
    if (cardsOn)
        Timer1->start();

    // Only a start-up that reaches here lets Form_Unload save the settings.
    m_started = true;
    return true;
}

void Form1::followReaderSettings()
{
    m_cardPoll.setIButtonOn(m_settings.IButtonON);
    m_iButtonPoll.setIButtonOn(m_settings.IButtonON);
    m_told.readerSettings = true;
    // Frames not made yet are skipped; readerSettings lets them be told when they are made.
    if (m_frames.operatorFrame != nullptr)
        m_frames.operatorFrame->followSettings(m_settings.CompanyCode, m_settings.IButtonON);
    if (m_frames.admin != nullptr)
        m_frames.admin->followIButtonSetting(m_settings.IButtonON);
}

void Form1::openIButtonPort()
{
    // With I-Buttons off the port is closed and Timer3 is never started.
    if (!m_settings.IButtonON) {
        m_oneWireLink.closePort();
        return;
    }
    // Out-of-range numbers such as 0 or 25 become 1, and the corrected value stays in m_settings,
    // so it is saved on exit.
    if (m_settings.COMport < 1 || m_settings.COMport > 20)
        m_settings.COMport = 1;
    m_iButtonPortOK = m_oneWireLink.OpenPort(m_settings.COMport);
    if (!m_iButtonPortOK) {
        const QString reason = platform::serialPortReason(m_machine.serialPort.problem());
        m_machine.dialogs.messageBox(QStringLiteral("COM port %1 Error").arg(m_settings.COMport)
                                             + withReason(reason),
                                     QStringLiteral("Error"), MsgIcon::Exclamation);
        // The reason goes to the status line and to the poll, which can say it again on later
        // failed opens.
        tellReason(reason);
        m_iButtonPoll.noteReason(reason);
    }
    // A port that failed is opened again by the poll once it can be.
    m_iButtonPoll.setPortNumber(m_settings.COMport);
    // The poll timer starts even after a failed open, since the poll retries the port.
    Timer3->start();
}

// False when the reader cannot be used and the user chose to stop.
bool Form1::startCardReader()
{
    QString reason;
    if (m_cardReader.initCardReader()) {
        // On success the status line shows the reader's name, which tellReason keeps when the
        // reason is empty.
        LabelSt->setText(m_cardReader.readerName());
    } else {
        reason = platform::cardReaderReason(m_cardReader.lastFault());
        const MsgAnswer answer = m_machine.dialogs.messageBox(
                QStringLiteral("Card Reader In Use\r\n            OR\r\nNo Card Reader Detected\r\n"
                               "\r\nPress OK to Continue, Cancel to Exit")
                        + withReason(reason),
                QStringLiteral("Warning"), MsgIcon::Exclamation, MsgButtons::OkCancel);
        if (answer != MsgAnswer::Ok) {
            // The reader is released before start-up ends without it.
            m_cardReader.shutdownCardReader();
            return false;
        }
        // Form_Load decided to use cards before this call, so the card poll still starts and looks
        // for a reader later.
        m_noCardReader = true;
    }
    // The card check runs whether or not the reader started.
    showCardCheck(checkCards(m_cardReader, true, m_settings.IButtonON));
    tellReason(reason);
    m_cardPoll.noteReason(reason);
    return true;
}

// Why a reader cannot be used, in the status line and on standard error.
void Form1::tellReason(const QString &reason)
{
    // An empty reason leaves the status line as it is.
    if (reason.isEmpty())
        return;
    LabelSt->setText(reason);
    platform::tellStandardError(reason);
}

void Form1::showOperationFrame(QWidget *frame)
{
    m_operationFrames->setCurrentWidget(frame);
}

QWidget *Form1::visibleOperationFrame() const
{
    return m_operationFrames->currentWidget();
}

bool Form1::loadLanguageFile(const QString &fileName)
{
    const QString path = QDir(m_machine.dataFolder).filePath(fileName);
    // A missing file is warned about and left unloaded, so the controls keep their built-in
    // captions.
    if (!QFileInfo(path).isFile()) {
        m_machine.dialogs.messageBox(QStringLiteral("Language File\n") + path
                                             + QStringLiteral("\ncannot be found"),
                                     QStringLiteral("Warning"), MsgIcon::Exclamation);
        return false;
    }
    return m_language.load(path);
}

void Form1::loadRegistry()
{
    m_registry.loadSitesDataFile();
    m_registry.loadCardsDataFile(true);
    m_registry.loadUnitsDataFile();
}

void Form1::cmdAdmin_Click()
{
    // The registry files are read again on each visit, so the admin screen sees changes made since
    // start-up.
    loadRegistry();
    showOperationFrame(frameAdmin());
}

void Form1::cmdOp_Click()
{
    showOperationFrame(frameOperator());
    // The frame is shown before its own start routine runs.
    frameOperator()->cmdOp_Click();
}

void Form1::cmdSetup_Click()
{
    showOperationFrame(framesetup());
}

void Form1::cmdMgr_Click()
{
    showOperationFrame(frameManager());
}

void Form1::cmdBack_Click()
{
    showOperationFrame(frameOptions);
}

void Form1::cmdsettings_Click()
{
    // The dialog is not modal, but the main window stays out of reach while
    // it is open.
    centralWidget()->setEnabled(false);
    // The dialog is parented to the window and deleted with deleteLater once it finishes, however
    // it was closed.
    auto *dialog = new FormConfigure(m_settings, m_profile, this);
    connect(dialog, &FormConfigure::saved, this, [this] {
        // Saved settings re-apply the reader captions over the language's, and m_told records that
        // so screens made later match.
        updateCaptions(*this, m_settings.CardON, m_settings.IButtonON);
        m_told.captions = ScreensTold::Captions::Readers;
        followReaderSettings();
    });
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        centralWidget()->setEnabled(true);
        dialog->deleteLater();
    });
    dialog->show();
}

void Form1::cmdExit_Click()
{
    // The reader is shut down here and again by Form_Unload when the close goes through.
    m_cardReader.shutdownCardReader();
    close();
}

void Form1::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    // The close is always accepted; nothing can cancel it once Form_Unload has run.
    event->accept();
}

void Form1::Form_Unload()
{
    // The timers stop first, so no poll tick touches the reader or the port while they are
    // released.
    Timer1->stop();
    Timer3->stop();
    // A start-up that ended early leaves the settings file as it was.
    if (m_started)
        saveSettings(m_settings, m_profile);
    m_cardReader.shutdownCardReader();
    m_oneWireLink.closePort();
}
