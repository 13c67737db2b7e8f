#pragma once

#include "chartsscreen.h"
#include "media/cardpoll.h"
#include "media/cardreader.h"
#include "media/ibuttonpoll.h"
#include "media/managermedia.h"
#include "media/mediasession.h"
#include "media/onewirelink.h"
#include "media/operatorcards.h"
#include "platform/iniprofile.h"
#include "platform/instancelock.h"
#include "platform/memoryimage.h"
#include "registry/registry.h"
#include "settings/language.h"
#include "settings/settings.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <span>

struct CardCheck;
namespace platform {
class Dialogs;
class MemoryCardLibrary;
class SerialPort;
class ReaderWatch;
} // namespace platform
class RandomSource;
class FrameOptions;
class Framesetup;
class FrameOperator;
class FrameManager;
class FrameAdmin;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTimer;
class MediaWriter;
class FormReaders;

// What the program needs of the machine, made once by main() (or a test)
// and lent to the main window for its whole life.
struct MachineServices
{
    QString dataFolder;
    platform::Dialogs &dialogs;
    RandomSource &random;
    // The memory-card libraries for SCM and for CHIPDRIVE readers.
    platform::MemoryCardLibrary &scmCards;
    platform::MemoryCardLibrary &chipdriveCards;
    platform::SerialPort &serialPort; // the I-Button adapter's
    // Tells the card poll when the readers change; without it the poll
    // asks the service at every tick.
    platform::ReaderWatch *readerWatch = nullptr;
    // Makes the charts screen; without it, the screen's module is loaded
    // when the screen is first shown.
    ChartsScreenMaker makeChartsScreen = nullptr;
};

// The main window: one operation frame at a time, with the status frame,
// the company code, Settings and Exit always in view. It owns the program's
// state and lends it to the screens.
class Form1 : public QMainWindow
{
    Q_OBJECT

    // The program's state, made before the screens that are lent parts of it.
    MachineServices &m_machine;
    MediaSession m_session;
    Settings m_settings;
    IniProfile m_profile;
    MemoryImage m_memoryImage;
    CardReader m_cardReader;
    Registry m_registry;
    LanguageTexts m_language;
    OneWireLink m_oneWireLink;
    OperatorCardState m_operatorState;
    OperatorCards m_operatorCards;
    CardPoll m_cardPoll;
    IButtonPoll m_iButtonPoll;
    ManagerMedia m_managerMedia;

public:
    explicit Form1(MachineServices &machine, QWidget *parent = nullptr);
    ~Form1() override;

    // Brings the program up in its fixed order. False when the program must
    // end instead (another instance runs, or the user chose to stop).
    bool Form_Load();

    static QString applicationTitle();

    Settings &settings() { return m_settings; }
    MemoryImage &memoryImage() { return m_memoryImage; }
    Registry &registry() { return m_registry; }
    CardReader &cardReader() { return m_cardReader; }
    const LanguageTexts &language() const { return m_language; }
    OperatorCardState &operatorState() { return m_operatorState; }
    bool noCardReader() const { return m_noCardReader; }
    OneWireLink &oneWireLink() { return m_oneWireLink; }
    // The I-Button adapter's port opened at start-up.
    bool iButtonPortOK() const { return m_iButtonPortOK; }

    // Shows one operation frame and hides the others.
    void showOperationFrame(QWidget *frame);
    QWidget *visibleOperationFrame() const;

    // The first screen is made with the window. The others are made when
    // first needed, so that the window shows sooner and holds less.
    FrameOptions *frameOptions;
    Framesetup *framesetup();
    FrameOperator *frameOperator();
    FrameManager *frameManager();
    FrameAdmin *frameAdmin();
    // Nothing when the charts module cannot be loaded, after saying why.
    ChartsScreen *frameCharts();

    QGroupBox *frameStatus;
    QLabel *LabelSt;
    QProgressBar *prgProg;
    QLabel *Label18;
    QLabel *lblcompanyCode;
    QPushButton *cmdsettings;
    QPushButton *cmdReaders;
    QPushButton *cmdExit;

    void cmdAdmin_Click();
    void cmdOp_Click();
    void cmdSetup_Click();
    void cmdMgr_Click();
    void cmdBack_Click();
    void cmdsettings_Click();
    void cmdReaders_Click();
    void cmdExit_Click();
    void cmdManager_Click();
    void cmdMakeInstallerCard_Click();

    // The card poll and the I-Button poll.
    QTimer *Timer1;
    QTimer *Timer3;
    void Timer1_Timer() { m_cardPoll.Timer1_Timer(); }
    void Timer3_Timer() { m_iButtonPoll.Timer3_Timer(); }
    MediaWriter *mediaWriter;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *buildStatusRow();
    void connectNavigation();
    // The screens and polls follow the readers in use and the company code.
    void followReaderSettings();
    void openIButtonPort();
    void Form_Unload();
    void loadRegistry();
    bool loadLanguageFile(const QString &fileName);
    bool startCardReader();
    void tellReason(const QString &reason);
    void showCardCheck(const CardCheck &check);
    void connectMediaActions();
    void setStatus(const QString &text);
    void showProgress(int percent);
    void setCardButtonsEnabled(bool enabled);
    void connectPolls();
    void showScreen(Screen screen);
    void showSetupImage(const MemoryImage &image, setup::ImageSource source);
    void readManagerCard(const QString &status);
    void showManagerIButton(std::span<const std::uint8_t> memory, const RomId &rom);
    void connectCharts();
    void cmdCharts_Click(QWidget *cameFrom);

    // Making the screens other than the first: each one joins the frames,
    // gets its wiring and is told what the screens made earlier were told.
    void addOperationFrame(QWidget *frame);
    void connectSetupFrame();
    void connectOperatorFrame();
    void connectAdminFrame();
    void tellSetupFrame();
    void tellOperatorFrame();
    void tellAdminFrame();
    void showCaptionsOn(QWidget &frame);
    void showStartCaptionsOn(QWidget &frame);
    void showLaterCaptionsOn(QWidget &frame);
    void showCardButtons();
    void followRegistryLoads();

    // The screens made so far.
    struct OperationFrames
    {
        Framesetup *setup = nullptr;
        FrameOperator *operatorFrame = nullptr;
        FrameManager *manager = nullptr;
        FrameAdmin *admin = nullptr;
        ChartsScreen *charts = nullptr;
    };
    // What the window has told its screens so far, to tell a screen made
    // later the same.
    struct ScreensTold
    {
        // Which of the captions came last: the language's or the readers'.
        enum class Captions { None, Language, Readers };
        struct CardButtons
        {
            bool read = false;
            bool write = false;
        };
        bool readerSettings = false;
        bool setupFeatures = false; // "Make Read Setup Card" and the model's features
        Captions captions = Captions::None;
        std::optional<CardButtons> cardButtons;
        bool sitesLoaded = false;
        bool cardsLoaded = false;
        bool unitsLoaded = false;
    };

    platform::InstanceLock m_instanceLock;
    bool m_started = false;
    bool m_noCardReader = false;
    bool m_iButtonPortOK = false;
    QStackedWidget *m_operationFrames;
    OperationFrames m_frames;
    ScreensTold m_told;
    QWidget *m_chartsCameFrom = nullptr; // where the charts screen's Back returns to
    // The manager medium read last, kept for the charts screen until it is made.
    struct ChartsMedium
    {
        MemoryImage image;
        int cardSize = 0;
    };
    std::optional<ChartsMedium> m_unchartedMedium;
    FormReaders *m_formReaders = nullptr; // made when first asked for
};
