// The way to the charts screen and back: from the main options and from the
// manager screen, whose medium it can chart. Both screens are made when
// first needed.

#include "form1.h"

#include "framecharts.h"
#include "framemanager.h"
#include "frameoptions.h"

#include <QPushButton>
#include <QStackedWidget>

void Form1::connectCharts()
{
    connect(&m_managerMedia, &ManagerMedia::imageRead, this,
            [this](const MemoryImage &image, int cardSize) {
                frameCharts()->takeMedium(image, cardSize);
            });
    connect(frameOptions->cmdCharts, &QPushButton::clicked, this,
            [this] { cmdCharts_Click(frameOptions); });
}

FrameCharts *Form1::frameCharts()
{
    if (m_frames.charts == nullptr) {
        m_frames.charts = new FrameCharts(m_registry, m_machine.dialogs, m_machine.dataFolder);
        addOperationFrame(m_frames.charts);
        connect(m_frames.charts->cmdBack, &QPushButton::clicked, this,
                [this] { showOperationFrame(m_chartsCameFrom); });
        showCaptionsOn(*m_frames.charts);
    }
    return m_frames.charts;
}

FrameManager *Form1::frameManager()
{
    if (m_frames.manager == nullptr) {
        m_frames.manager = new FrameManager(m_registry);
        addOperationFrame(m_frames.manager);
        connect(m_frames.manager->cmdBack, &QPushButton::clicked, this, &Form1::cmdBack_Click);
        connect(m_frames.manager->cmdCharts, &QPushButton::clicked, this,
                [this] { cmdCharts_Click(m_frames.manager); });
        showCaptionsOn(*m_frames.manager);
    }
    return m_frames.manager;
}

void Form1::cmdCharts_Click(QWidget *cameFrom)
{
    m_chartsCameFrom = cameFrom;
    frameCharts()->showCharts(m_settings.DateFormat, cameFrom == m_frames.manager);
    showOperationFrame(frameCharts());
}
