// The way to the charts screen and back: from the main options and from the
// manager screen, whose medium it can chart. Both screens are made when
// first needed.

#include "form1.h"

#include "framemanager.h"
#include "frameoptions.h"

#include <QPushButton>
#include <QStackedWidget>

void Form1::connectCharts()
{
    // A medium read before the charts screen exists is parked in m_unchartedMedium; each later
    // read replaces it, so only the latest reaches the screen when frameCharts builds it.
    connect(&m_managerMedia, &ManagerMedia::imageRead, this,
            [this](const MemoryImage &image, int cardSize) {
                if (m_frames.charts != nullptr)
                    m_frames.charts->takeMedium(image, cardSize);
                else
                    m_unchartedMedium = ChartsMedium {image, cardSize};
            });
    connect(frameOptions->cmdCharts, &QPushButton::clicked, this,
            [this] { cmdCharts_Click(frameOptions); });
}

ChartsScreen *Form1::frameCharts()
{
    if (m_frames.charts == nullptr) {
        // A maker supplied through MachineServices wins; the module is searched for only when none
        // was given.
        ChartsScreenMaker make = m_machine.makeChartsScreen;
        if (make == nullptr) {
            const platform::Result<ChartsScreenMaker> loaded
                    = loadChartsModule(chartsModuleFolders());
            // On failure the user has been told and m_frames.charts stays null, so the next Charts
            // click tries the load again.
            if (!platform::show(m_machine.dialogs, loaded))
                return nullptr;
            make = *loaded;
        }
        m_frames.charts = make(m_registry, m_machine.dialogs, m_machine.dataFolder);
        // The parked medium is handed over once, then cleared so it is not kept twice.
        if (m_unchartedMedium) {
            m_frames.charts->takeMedium(m_unchartedMedium->image, m_unchartedMedium->cardSize);
            m_unchartedMedium.reset();
        }
        addOperationFrame(m_frames.charts);
        // Back goes to whichever screen opened the charts, which cmdCharts_Click records before
        // every showing.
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
        // Both manager buttons are wired once, when the frame is first made; later calls return
        // the same frame.
        connect(m_frames.manager->cmdCharts, &QPushButton::clicked, this,
                [this] { cmdCharts_Click(m_frames.manager); });
        showCaptionsOn(*m_frames.manager);
    }
    return m_frames.manager;
}

void Form1::cmdCharts_Click(QWidget *cameFrom)
{
    ChartsScreen *charts = frameCharts();
    if (charts == nullptr)
        return;
    m_chartsCameFrom = cameFrom;
    // mediumFirst is true only when coming from the manager screen, so the charts there start on
    // the medium just read.
    charts->showCharts(m_settings.DateFormat, cameFrom == m_frames.manager);
    showOperationFrame(charts);
}
