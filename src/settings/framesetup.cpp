/*
 * Builds the setup screen's group box, holding only its back button, which a stretch above it
 * pushes to the bottom right.
 */
#include "framesetup.h"

#include "platform/named.h"

#include <QPushButton>
#include <QVBoxLayout>

Framesetup::Framesetup(QWidget *parent)
    : QGroupBox(QStringLiteral("Setup Orvane"), parent)
    , cmdBack(named(new QPushButton(QStringLiteral("Back to Main Options")), "cmdBack", 2))
{
    setObjectName(QStringLiteral("Framesetup"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(cmdBack, 0, Qt::AlignRight);
}
