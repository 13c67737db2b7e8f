/*
 * Builds the main menu: a large centred title, the five operation buttons stacked and centred at a
 * common minimum size, and three selectable about labels at the bottom; it connects no handlers,
 * so the owner wires the buttons.
 */
#include "frameoptions.h"

#include "named.h"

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
    , cmdCharts(named(new QPushButton(QStringLiteral("Charts")), "cmdCharts"))
    , Label7(named(new QLabel(QStringLiteral("Orvane restroom monitoring")), "Label7"))
    , Label1(named(new QLabel, "Label1"))
    , Label6(named(new QLabel, "Label6"))
{
    setObjectName(QStringLiteral("FrameOptions"));

    QFont titleFont = LabelMainTitle->font();
    titleFont.setBold(true);
    // The title is bold and 1.4 times the default size, e.g. 10 pt becomes 14 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    LabelMainTitle->setFont(titleFont);
    LabelMainTitle->setAlignment(Qt::AlignCenter);
    LabelMainTitle->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    // Stretches of 1 above and 2 below set the menu higher than the middle of the screen.
    layout->addStretch(1);
    layout->addWidget(LabelMainTitle);
    layout->addSpacing(24);
    for (QPushButton *button : {cmdSetup, cmdMgr, cmdOp, cmdAdmin, cmdCharts}) {
        button->setMinimumSize(360, 44);
        layout->addWidget(button, 0, Qt::AlignHCenter);
    }
    layout->addStretch(2);
    for (QLabel *about : {Label7, Label1, Label6}) {
        about->setAlignment(Qt::AlignCenter);
        // Selectable so the about text can be copied.
        about->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(about);
    }
}
