#include "commandline.h"
#include "platform/datafolder.h"
#include "platform/pcscmemorycards.h"
#include "platform/pcscreaderwatch.h"
#include "platform/qtserialport.h"
#include "platform/randomsource.h"
#include "platform/terminationsignals.h"
#include "startupmark.h"
#include "ui/form1.h"
#include "ui/qtdialogs.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>

int main(int argc, char *argv[])
{
    const CommandLine commandLine = parseCommandLine(argc, argv);
    if (commandLine.exitStatus)
        return *commandLine.exitStatus;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvane-setup"));
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANE_APP_ID));
    // Caught from the start, acted on once the window runs: closed as the
    // user would close it, so that nothing is left half done.
    platform::TerminationSignals terminationSignals;

    const QString dataFolder
            = resolveDataFolder(commandLine.dataFolder, QApplication::applicationDirPath());
    if (dataFolder.isEmpty()) {
        QMessageBox::critical(nullptr, Form1::applicationTitle(),
                              QStringLiteral("The data folder cannot be created."));
        return 1;
    }

    platform::QtDialogs dialogs;
    RandomSource random;
    // One pcsc-lite mapping serves SCM and CHIPDRIVE readers alike.
    PcscMemoryCards memoryCards;
    platform::QtSerialPort serialPort(
            IniProfile(QDir(dataFolder).filePath(QStringLiteral("Tarnell.ini"))));
    platform::PcscReaderWatch readerWatch;
    MachineServices machine {dataFolder,  dialogs,    random,      memoryCards,
                             memoryCards, serialPort, &readerWatch};
    Form1 form(machine);
    dialogs.setParentWindow(&form);
    if (!form.Form_Load())
        return 0;
    QObject::connect(&terminationSignals, &platform::TerminationSignals::received, &form,
                     &QWidget::close);
    terminationSignals.start();
    markFirstPaint(form);
    form.show();
    return QApplication::exec();
}
