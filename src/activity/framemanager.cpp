/*
 * Builds the "Manager Smart Cards" group box, holding a stretch and then a right-aligned back
 * button, so the button sits at the bottom.
 */
#include "framemanager.h"

#include "platform/named.h"

#include <QPushButton>
#include <QVBoxLayout>

FrameManager::FrameManager(QWidget *parent)
    : QGroupBox(QStringLiteral("Manager Smart Cards"), parent)
    , cmdBack(named(new QPushButton(QStringLiteral("Back to Main Options")), "cmdBack", 0))
{
    setObjectName(QStringLiteral("FrameManager"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(cmdBack, 0, Qt::AlignRight);
}
