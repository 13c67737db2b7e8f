#pragma once

#include "media/mediasession.h"
#include "media/operatorworkflow.h"

#include <QGroupBox>
#include <QString>

#include <functional>
#include <optional>

class OperatorCards;
class Registry;
struct OperatorCardState;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace platform {
class Dialogs;
}

// The settings the operator screen follows; the main window hands on new
// ones when they change (followSettings).
struct OperatorSettings
{
    qint32 companyCode = 0;
    bool iButtonON = false;
    QString applicationTitle; // the title of messages that have none of their own
    // The language text with that number, or the default without a language.
    std::function<QString(const QString &defaultText, int index)> getText;
};

// The operator screen: creating, changing, programming and blanking operator
// cards, and naming operator I-Buttons. The card and I-Button polls fill the
// editing panel through the show* methods when a medium is presented; the
// buttons hand the panel to the operator workflow, which keeps the registry
// and the medium in step.
class FrameOperator : public QGroupBox
{
    Q_OBJECT
public:
    FrameOperator(Registry &registry, OperatorCards &cards, OperatorCardState &state,
                  MediaSession &session, platform::Dialogs &dialogs, OperatorSettings settings,
                  QWidget *parent = nullptr);

    // The company code written on cards, and whether operators use I-Buttons.
    void followSettings(qint32 companyCode, bool iButtonON);

    QLabel *LabelOSC;
    QLabel *LabelOSC2;
    QPushButton *cmdBack; // member 1 of the main window's back-button group

    QGroupBox *FrameCard;
    QLabel *lblTitle;
    QLineEdit *txtName;
    QLabel *LabelCardNo;
    QLabel *lblNameCode;
    QLabel *LabelSite;
    QComboBox *ComboSites3;
    QCheckBox *chkReset;
    QCheckBox *chkClockIn;
    QPushButton *cmdPgm;
    QPushButton *cmdBlank;
    QPushButton *cmdAddIbutton;
    QPushButton *CancelButton;

    // Opening the screen from the main options: reloads the registry and
    // shows the instructions of the medium in use.
    void cmdOp_Click();
    void cmdPgm_Click();
    void cmdAddIbutton_Click();
    void cmdBlank_Click();
    void CancelButton_Click();
    void ComboSites3_Click();

    // The screen as the card poll shows it for an SLE4442 card, and as the
    // I-Button poll shows it.
    void showCardMode();
    void showIButtonMode();
    // A blank card that took the blank PSC: the panel for a new operator.
    void showBlankCard();
    // An operator card that decoded (the identity is in the card state):
    // the registered operator in the panel, or a provisional "Unknown"
    // entry when the card number is not registered.
    void showOperatorCard();
    // An identity I-Button with its reference number.
    void showIButton(qint32 reference);
    void closePanel();
    // That medium has gone: the panel closes if it was opened for it, so a
    // card taken out leaves an I-Button's panel open, and the other way round.
    void closePanelOf(Medium medium);

    // The option ticks of the operator selected on the administration screen.
    void showFlags(qint32 flagBits);

    // The site list and the first operator as the registry holds them;
    // also on every load of the tables.
    void showSites();
    void showFirstCard(bool overWrite);

Q_SIGNALS:
    // A name was added to the card table; the operator list shows and
    // selects it.
    void operatorListed(const QString &name);

private:
    // The caption of the number in the panel, and what a screen reader says
    // the number is.
    void showNumberCaption(const QString &caption, const QString &description);
    OperatorPanel panelValues() const;

    void openPanelFor(Medium medium);

    Registry &m_registry;
    OperatorSettings m_settings;
    OperatorWorkflow m_workflow;
    std::optional<Medium> m_panelMedium; // what the open panel was opened for
};
