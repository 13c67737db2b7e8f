#include "commandline.h"
#include "demo/demodevices.h"
#include "demo/demofolder.h"
#include "platform/datafolder.h"
#include "platform/pcscmemorycards.h"
#include "platform/pcscreaderwatch.h"
#include "platform/qtserialport.h"
#include "platform/randomsource.h"
#include "platform/simulated/simulatedreaders.h"
#include "platform/terminationsignals.h"
#include "startupmark.h"
#include "ui/form1.h"
#include "ui/formdemodevices.h"
#include "ui/groupboxstyle.h"
#include "ui/qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>

namespace {

// What every run shares: the dialogs, the random source and the signals
// that close the window as the user would.
struct Session
{
    platform::QtDialogs dialogs;
    RandomSource random;
    platform::TerminationSignals &terminationSignals;
};

// Brings the main window up; false when the program must end instead.
bool startWindow(Form1 &form, Session &session)
{
    session.dialogs.setParentWindow(&form);
    if (!form.Form_Load())
        return false;
    QObject::connect(&session.terminationSignals, &platform::TerminationSignals::received, &form,
                     &QWidget::close);
    session.terminationSignals.start();
    markFirstPaint(form);
    return true;
}

int runInstallation(const QString &givenFolder, Session &session)
{
    const QString dataFolder = resolveDataFolder(givenFolder, QApplication::applicationDirPath());
    if (dataFolder.isEmpty()) {
        QMessageBox::critical(nullptr, Form1::applicationTitle(),
                              QStringLiteral("The data folder cannot be created."));
        return 1;
    }
    // One pcsc-lite mapping serves SCM and CHIPDRIVE readers alike.
    PcscMemoryCards memoryCards;
    platform::QtSerialPort serialPort(
            IniProfile(QDir(dataFolder).filePath(QStringLiteral("Tarnell.ini"))));
    platform::PcscReaderWatch readerWatch;
    MachineServices machine {dataFolder,  session.dialogs, session.random, memoryCards,
                             memoryCards, serialPort,      &readerWatch};
    Form1 form(machine);
    if (!startWindow(form, session))
        return 0;
    form.show();
    return QApplication::exec();
}

// The demo's folder in the user's cache folder; empty when there is none.
QString demoFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return cache.isEmpty() ? QString() : QDir(cache).filePath(QStringLiteral("demo"));
}

int runDemo(Session &session)
{
    const QString dataFolder = demoFolder();
    if (!platform::show(session.dialogs, demo::prepareFolder(dataFolder)))
        return 1;
    SimulatedReaders readers;
    MachineServices machine {dataFolder,    session.dialogs, session.random,
                             readers.cards, readers.cards,   readers.serialPort};
    Form1 form(machine);
    if (!startWindow(form, session))
        return 0;
    markSimulatedDevices(form);
    form.show();
    DemoDevices devices(readers, form.registry(), form.settings().CompanyCode);
    // A card is pulled or swapped while the program asks about it, as with
    // real devices: the questions keep only the main window waiting.
    session.dialogs.setModality(Qt::WindowModal);
    FormDemoDevices devicesWindow(devices);
    devicesWindow.placeBeside(form);
    devicesWindow.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char *argv[])
{
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane-setup"));
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANE_APP_ID));
    QApplication::setStyle(new GroupBoxStyle);
    // Caught from the start, acted on once the window runs: closed as the
    // user would close it, so that nothing is left half done.
    platform::TerminationSignals terminationSignals;
    Session session {{}, {}, terminationSignals};
    return commandLine.demo ? runDemo(session) : runInstallation(commandLine.dataFolder, session);
}
