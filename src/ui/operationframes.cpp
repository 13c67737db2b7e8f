// The operation frames other than the main options are made when first
// needed: the window then shows sooner and holds less. A frame made late
// is told what the window told the frames before it, so that it looks and
// acts as if it had been there from the start.

#include "form1.h"

#include "captions.h"
#include "frameadmin.h"
#include "frameoperator.h"
#include "framesetup.h"

#include <QPushButton>
#include <QStackedWidget>

void Form1::addOperationFrame(QWidget *frame)
{
    m_operationFrames->addWidget(frame);
}

Framesetup *Form1::framesetup()
{
    if (m_frames.setup == nullptr) {
        m_frames.setup = new Framesetup(m_registry, m_memoryImage, m_machine.dialogs,
                                        m_machine.dataFolder);
        addOperationFrame(m_frames.setup);
        connectSetupFrame();
        tellSetupFrame();
    }
    return m_frames.setup;
}

FrameOperator *Form1::frameOperator()
{
    if (m_frames.operatorFrame == nullptr) {
        m_frames.operatorFrame = new FrameOperator(
                m_registry, m_operatorCards, m_operatorState, m_session, m_machine.dialogs,
                {0, false, applicationTitle(), [this](const QString &defaultText, int index) {
                     return m_language.getText(defaultText, index);
                 }});
        addOperationFrame(m_frames.operatorFrame);
        connectOperatorFrame();
        tellOperatorFrame();
    }
    return m_frames.operatorFrame;
}

FrameAdmin *Form1::frameAdmin()
{
    if (m_frames.admin == nullptr) {
        m_frames.admin = new FrameAdmin(m_registry, m_machine.dialogs);
        addOperationFrame(m_frames.admin);
        connectAdminFrame();
        tellAdminFrame();
    }
    return m_frames.admin;
}

// The frames follow the registry's loads themselves once made; until then
// the window notes which tables were loaded.
void Form1::followRegistryLoads()
{
    connect(&m_registry, &Registry::sitesLoaded, this, [this] { m_told.sitesLoaded = true; });
    connect(&m_registry, &Registry::cardsLoaded, this, [this] { m_told.cardsLoaded = true; });
    connect(&m_registry, &Registry::unitsLoaded, this, [this] { m_told.unitsLoaded = true; });
}

// Each screen is told in the order start-up tells the screens: settings,
// captions, the registry's tables, the setup features, then what came
// after start-up. Order matters: some controls change their captions when
// their neighbours change.
void Form1::tellSetupFrame()
{
    Framesetup &setup = *m_frames.setup;
    if (m_told.setupFeatures)
        setup.cmdWrite[1]->setVisible(m_settings.ReadSetup);
    showStartCaptionsOn(setup);
    if (m_told.sitesLoaded)
        setup.showSites();
    if (m_told.setupFeatures)
        setup.HideFeatures();
    showCardButtons();
    showLaterCaptionsOn(setup);
}

void Form1::tellOperatorFrame()
{
    FrameOperator &screen = *m_frames.operatorFrame;
    if (m_told.readerSettings)
        screen.followSettings(m_settings.CompanyCode, m_settings.IButtonON);
    showStartCaptionsOn(screen);
    if (m_told.sitesLoaded)
        screen.showSites();
    // Every load at start-up and on the way to this screen shows the first
    // operator.
    if (m_told.cardsLoaded)
        screen.showFirstCard(true);
    showLaterCaptionsOn(screen);
}

void Form1::tellAdminFrame()
{
    FrameAdmin &admin = *m_frames.admin;
    if (m_told.readerSettings)
        admin.followIButtonSetting(m_settings.IButtonON);
    showStartCaptionsOn(admin);
    if (m_told.sitesLoaded)
        admin.showSites();
    // As for the operator screen; the way here loads the tables anew too.
    if (m_told.cardsLoaded)
        admin.showCards(true);
    if (m_told.unitsLoaded)
        admin.showUnits();
    showLaterCaptionsOn(admin);
}

void Form1::showCaptionsOn(QWidget &frame)
{
    showStartCaptionsOn(frame);
    showLaterCaptionsOn(frame);
}

// The captions as start-up left them: the readers', then the language's
// over them.
void Form1::showStartCaptionsOn(QWidget &frame)
{
    if (m_told.captions == ScreensTold::Captions::None)
        return;
    updateCaptions(frame, m_settings.CardON, m_settings.IButtonON);
    if (m_language.languageLoaded)
        LoadControlLanguage(frame, m_language);
}

// The readers' captions again once the settings were saved after start-up.
void Form1::showLaterCaptionsOn(QWidget &frame)
{
    if (m_told.captions == ScreensTold::Captions::Readers)
        updateCaptions(frame, m_settings.CardON, m_settings.IButtonON);
}
