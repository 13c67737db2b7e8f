// The way to the charts screen and back: from the main options and from the
// manager screen, whose medium it can chart.

#include "form1.h"

#include "framecharts.h"
#include "framemanager.h"
#include "frameoptions.h"

#include <QPushButton>
#include <QStackedWidget>

void Form1::connectCharts()
{
    frameCharts = new FrameCharts(m_registry, m_machine.dialogs, m_machine.dataFolder);
    m_operationFrames->addWidget(frameCharts);
    connect(&m_managerMedia, &ManagerMedia::imageRead, frameCharts, &FrameCharts::takeMedium);
    connect(frameOptions->cmdCharts, &QPushButton::clicked, this,
            [this] { cmdCharts_Click(frameOptions); });
    connect(frameManager->cmdCharts, &QPushButton::clicked, this,
            [this] { cmdCharts_Click(frameManager); });
    connect(frameCharts->cmdBack, &QPushButton::clicked, this,
            [this] { showOperationFrame(m_chartsCameFrom); });
}

void Form1::cmdCharts_Click(QWidget *cameFrom)
{
    m_chartsCameFrom = cameFrom;
    frameCharts->showCharts(m_settings.DateFormat, cameFrom == frameManager);
    showOperationFrame(frameCharts);
}
