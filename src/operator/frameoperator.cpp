/*
 * Builds the operator screen as a titled group box holding only its back button, kept at the
 * bottom right by the stretch above it.
 */
#include "frameoperator.h"

#include "platform/named.h"

#include <QPushButton>
#include <QVBoxLayout>

FrameOperator::FrameOperator(QWidget *parent)
    : QGroupBox(QStringLiteral("Operator Smart Cards"), parent)
    , cmdBack(named(new QPushButton(QStringLiteral("Back to Main Options")), "cmdBack", 1))
{
    setObjectName(QStringLiteral("FrameOperator"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(cmdBack, 0, Qt::AlignRight);
}
