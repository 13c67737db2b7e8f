/*
 * Builds the administration group box, whose only content is a back button held at the bottom
 * right by a stretch above it.
 */
#include "frameadmin.h"

#include "platform/named.h"

#include <QPushButton>
#include <QVBoxLayout>

FrameAdmin::FrameAdmin(QWidget *parent)
    : QGroupBox(QStringLiteral("Site Admin"), parent)
    , cmdBack(named(new QPushButton(QStringLiteral("Back to main Options")), "cmdBack", 3))
{
    setObjectName(QStringLiteral("FrameAdmin"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(cmdBack, 0, Qt::AlignRight);
}
