#pragma once

// The program in demo mode as main() starts it, offscreen, over a temporary
// cache folder: the main window on the demo's data folder and the simulated
// readers, scripted dialogs, and the demo's media. The test ticks the polls.

#include "demo/demodevices.h"
#include "demo/demofolder.h"
#include "platform/randomsource.h"
#include "platform/simulated/ibutton.h"
#include "platform/simulated/simulatedreaders.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "ui/form1.h"
#include "ui/formdemodevices.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

// The demo as main() starts it, on a temporary cache folder.
struct Demo
{
    Demo()
    {
        QVERIFY(demo::prepareFolder(folder));
        ok = form.Form_Load();
        form.Timer1->stop();
        form.Timer3->stop();
        markSimulatedDevices(form);
        devices = std::make_unique<DemoDevices>(readers, form.registry(),
                                                form.settings().CompanyCode);
    }

    QString status() const { return form.LabelSt->text(); }
    QWidget *shown() const { return form.visibleOperationFrame(); }
    QByteArray file(const QString &name) const { return readFile(QDir(folder).filePath(name)); }
    Ds1996 &memoryIButton(DemoDevices::IButtonMedium medium)
    {
        return dynamic_cast<Ds1996 &>(devices->iButton(medium));
    }
    void expectProgrammeCard()
    {
        dialogs.expectMessage(QStringLiteral("Programme Smart Card ?"), QStringLiteral("Confirm"),
                              platform::MsgIcon::None, platform::MsgButtons::OkCancel);
    }
    void expectCardDone()
    {
        dialogs.expectMessage(QStringLiteral("Smart Card Programmed OK"), QStringLiteral("Card"),
                              platform::MsgIcon::None);
    }

    QTemporaryDir dir;
    QString folder = dir.filePath(QStringLiteral("demo"));
    ScriptedDialogs dialogs;
    RandomSource random {1};
    SimulatedReaders readers;
    MachineServices machine {folder,        dialogs,       random,
                             readers.cards, readers.cards, readers.serialPort};
    Form1 form {machine};
    std::unique_ptr<DemoDevices> devices;
    bool ok = false;
};
