#pragma once

// The operator workflow without a screen, over an OperatorBench: the panel
// as a value, and what the workflow signals to the panel recorded.

#include "media/operatorworkflow.h"
#include "support/operatorbench.h"

#include <QRegularExpression>

// Card registry lines for count operators numbered from 1.
inline QByteArray cardLines(int count)
{
    QByteArray lines;
    for (int i = 0; i < count; ++i)
        lines += "Op" + QByteArray::number(i) + ", " + QByteArray::number(i + 1) + " , 1 , 0 \r\n";
    return lines;
}

// A panel with the name and number given, "Reset Timers" ticked and the
// first site chosen.
inline OperatorPanel panel(const QString &name, qint32 number = 0)
{
    return {name, true, false, false, 0, number};
}

// The operator workflow over the bench, with what it signals to the panel.
struct WorkflowBench : OperatorBench
{
    explicit WorkflowBench(const QByteArray &cardList = {},
                           const QByteArray &sites = "North Station, 512 \r\nDepot, 300 \r\n")
        : OperatorBench(cardList, sites)
    {
        registry.loadSitesDataFile();
        registry.loadCardsDataFile(true);
        registry.loadUnitsDataFile();
        QObject::connect(&workflow, &OperatorWorkflow::operatorListed,
                         [this](const QString &name) { listed << name; });
        QObject::connect(&workflow, &OperatorWorkflow::numberShown,
                         [this](qint32 number) { numbersShown << number; });
    }

    void insertBlankCard()
    {
        presentBlankCard();
        workflow.openBlankCard();
    }
    OperatorCardView insertOperatorCard()
    {
        presentOperatorCard();
        return workflow.openOperatorCard();
    }
    void insertUnknownIButton(qint32 reference)
    {
        QVERIFY(!workflow.openIButton(reference));
        dialogs.expectMessage(QStringLiteral("I-Button not in database"), QStringLiteral("Warning"),
                              platform::MsgIcon::Information);
        workflow.greetIButton(false);
    }
    // "Programme Card" with the panel as the person left it.
    PanelAfter programme(const OperatorPanel &values)
    {
        if (!workflow.cardToProgramme())
            return PanelAfter::Open;
        return workflow.programmeCard(values, companyCode);
    }
    // The calls that present a PSC or write: reads may go on.
    qsizetype pinsAndWrites() const
    {
        return library.calls.filter(QRegularExpression(QStringLiteral("PIN|Write"))).size();
    }

    const QString title = QStringLiteral("Orvane Setup Utility");
    OperatorWorkflow workflow {registry, cards, state, session, dialogs, title};
    QStringList listed;
    QList<qint32> numbersShown;
};
