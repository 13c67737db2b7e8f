/*
 * Builds the main options screen: a bold, centred, wrapped title above four equally sized buttons,
 * centred in a column.
 */
#include "frameoptions.h"

#include "platform/named.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FrameOptions::FrameOptions(QWidget *parent)
    : QWidget(parent)
    , LabelMainTitle(named(new QLabel(QStringLiteral("SELECT OPERATION OR INSERT SMART CARD")),
                           "LabelMainTitle"))
    , cmdSetup(named(new QPushButton(QStringLiteral("Configure Orvane Unit")), "cmdSetup"))
    , cmdMgr(named(new QPushButton(QStringLiteral("Display Manager Card Data")), "cmdMgr"))
    , cmdOp(named(new QPushButton(QStringLiteral("Create or Change Operator Card")), "cmdOp"))
    , cmdAdmin(named(new QPushButton(QStringLiteral("Admin")), "cmdAdmin"))
{
    setObjectName(QStringLiteral("FrameOptions"));

    QFont titleFont = LabelMainTitle->font();
    titleFont.setBold(true);
    // Scaled from the inherited size rather than set to a fixed size, so the title follows the
    // user's font settings.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    LabelMainTitle->setFont(titleFont);
    LabelMainTitle->setAlignment(Qt::AlignCenter);
    LabelMainTitle->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(LabelMainTitle);
    layout->addSpacing(24);
    // Every button gets the same minimum size, so the column looks even whatever the length of
    // each label.
    for (QPushButton *button : {cmdSetup, cmdMgr, cmdOp, cmdAdmin}) {
        button->setMinimumSize(360, 44);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    // The stretches, 1 above and 2 below, place the block above the middle of the screen.
    layout->addStretch(2);
}
