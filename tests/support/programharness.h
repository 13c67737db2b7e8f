#pragma once

// The whole program offscreen, over a temporary data folder: cards through
// pcscd, vpcd and the virtual card, I-Buttons through the DS2480B emulator
// on a pseudo-terminal. The test ticks the polls itself.

#include "ds2480emulator.h"
#include "platform/iniprofile.h"
#include "platform/pcscmemorycards.h"
#include "platform/qtserialport.h"
#include "platform/randomsource.h"
#include "platform/simulated/virtualcard.h"
#include "settings/memorycodec.h"
#include "support/scripteddialogs.h"
#include "support/testfiles.h"
#include "support/virtualcardslot.h"
#include "ui/form1.h"
#include "ui/framesetup.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

struct Program
{
    Program()
    {
        writeFile(dir.filePath(QStringLiteral("Tarnell.ini")),
                  "[SetUp]\nCardON=True\nIButtonON=True\nCOMport=3\n[Ports]\nCOM3="
                          + adapter.slavePath().toLocal8Bit() + '\n');
        writeFile(dir.filePath(QStringLiteral("SiteList.txt")), "North, 1234 \r\n");
        writeFile(dir.filePath(QStringLiteral("UnitList.txt")), "Gents 1, 7 \r\n");
        ok = form.Form_Load();
        // The test ticks the polls itself.
        form.Timer1->stop();
        form.Timer3->stop();
    }

    std::unique_ptr<VirtualCard> insert(VirtualCard::Kind kind, int capacity,
                                        const VirtualCard::Bytes &image = {})
    {
        auto card = std::make_unique<VirtualCard>(kind, capacity);
        if (!image.empty())
            card->setMemory(0, image);
        if (!slot.insert(*card))
            return nullptr;
        return card;
    }

    // The setup image of the given screen settings.
    VirtualCard::Bytes setupImage(const setup::UnitSettings &settings, std::uint8_t kind)
    {
        form.framesetup()->setValues(settings);
        form.framesetup()->encodeMemory();
        form.framesetup()->setValues({});
        VirtualCard::Bytes image(form.memoryImage().bytes.begin(),
                                 form.memoryImage().bytes.begin() + 512);
        image[0] = kind;
        return image;
    }

    QString status() const { return form.LabelSt->text(); }
    QWidget *shown() const { return form.visibleOperationFrame(); }

    QTemporaryDir dir;
    Ds2480Emulator adapter;
    ScriptedDialogs dialogs;
    RandomSource random {1};
    PcscMemoryCards cards;
    platform::QtSerialPort serialPort {IniProfile(dir.filePath(QStringLiteral("Tarnell.ini")))};
    MachineServices machine {dir.path(), dialogs, random, cards, cards, serialPort};
    Form1 form {machine};
    VirtualCardSlot slot;
    bool ok = false;
};

// A manager image with one record of one footfall event for unit 7 at site
// 1234; events start at 12 on cards and 16 on I-Buttons.
inline VirtualCard::Bytes managerImage(std::uint8_t kind, int size)
{
    VirtualCard::Bytes image(std::size_t(size), 0);
    image[0] = kind;
    image[14] = 0x27;
    image[15] = 0x19;
    image[17] = 1; // one record
    const int header = kind == imagekind::managerIButton ? 16 : 12;
    const int length = header + 8;
    const VirtualCard::Bytes record
            = {0, std::uint8_t(length), 0x04, 0xD2, 0, 7, 0x30, 0x65, 0x14, 0x35};
    std::copy(record.begin(), record.end(), image.begin() + 256);
    const VirtualCard::Bytes event
            = {0xE2, 0x4F, 0x30, 0x65, 0x0F, 0xB5, 0, 0}; // footfall 4021 at 09:15
    std::copy(event.begin(), event.end(), image.begin() + 256 + header);
    return image;
}
