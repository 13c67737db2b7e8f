#pragma once

#include "platform/memoryimage.h"
#include "platform/result.h"

#include <QGroupBox>
#include <QStringList>

class QPushButton;
class Registry;
namespace platform {
class Dialogs;
}

// The charts screen as the main window knows it. The screen and the
// charting libraries it needs live in a module of their own, loaded when the
// screen is first shown, so that they cost nothing at start-up.
class ChartsScreen : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

    // Reads the data folder afresh and shows the charts, with dates as
    // DateFormat says. mediumFirst chooses the manager medium read last,
    // when there is one; otherwise the choice stays, or falls on the first
    // site.
    virtual void showCharts(const QString &dateFormat, bool mediumFirst) = 0;
    // Keeps the counts of a manager medium just read; cardSize is the card's
    // capacity, 0 for an I-Button.
    virtual void takeMedium(const MemoryImage &image, int cardSize) = 0;

    QPushButton *cmdBack = nullptr;
};

// Makes the charts screen over the registry, the dialogs and the data folder.
using ChartsScreenMaker = ChartsScreen *(*)(const Registry &registry, platform::Dialogs &dialogs,
                                            const QString &dataFolder);

// The module's one exported symbol: its ChartsScreenMaker.
inline constexpr char chartsMakerSymbol[] = "orvaneMakeChartsScreen";

// Where the program looks for the charts module: beside itself, as built,
// then where it is installed.
QStringList chartsModuleFolders();
// The maker from the charts module in the first of folders that has one. The
// module stays loaded for the rest of the run.
platform::Result<ChartsScreenMaker> loadChartsModule(const QStringList &folders);
