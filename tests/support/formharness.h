#pragma once

// A main window over a temporary data folder, with scripted dialogs, a
// scripted card library listing one reader and a serial port of its own.

#include "platform/randomsource.h"
#include "support/fakememorycards.h"
#include "support/fakeserialport.h"
#include "support/scripteddialogs.h"
#include "ui/form1.h"

struct Harness
{
    explicit Harness(const QString &folder)
        : machine {folder, dialogs, random, cards, cards, serialPort}
        , form(machine)
    {
        cards.readers = {"Virtual Reader 0"};
    }

    QString file(const char *name) const { return machine.dataFolder + u'/' + QLatin1String(name); }

    ScriptedDialogs dialogs;
    RandomSource random {1};
    FakeMemoryCards cards;
    FakeSerialPort serialPort;
    MachineServices machine;
    Form1 form;
};
