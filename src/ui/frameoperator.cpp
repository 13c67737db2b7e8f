/*
 * Drives the operator screen: a group box with instruction headings and a hidden editing panel
 * (name, card number, site, option ticks and action buttons), switched between smart-card and
 * I-Button modes. Media polls open the panel through showBlankCard, showOperatorCard or
 * showIButton, which record the medium it was opened for, so closePanelOf closes it only for that
 * medium. The buttons gather the panel into an OperatorPanel for the OperatorWorkflow member,
 * whose signals come back to set the number label, ticks and operator list. The chosen site
 * position is kept on the registry, and the registry's load signals refresh the site list and
 * first card.
 */
#include "frameoperator.h"

#include "listview.h"
#include "named.h"
#include "platform/numbers.h"
#include "registry/registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Appended to the site list as its extra entry, and matched again by text in panelValues to tell
// an any-site choice from a real site, so both uses must keep the same string.
const QString anySite = QStringLiteral("Any Site");

// Builds an instruction heading: wrapped, bold, and 1.25 times the label's default point size,
// e.g. 8 pt becomes 10 pt.
QLabel *instruction(const char *name)
{
    auto *label = named(new QLabel, name);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 1.25);
    font.setBold(true);
    label->setFont(font);
    return label;
}

} // namespace

FrameOperator::FrameOperator(Registry &registry, OperatorCards &cards, OperatorCardState &state,
                             MediaSession &session, platform::Dialogs &dialogs,
                             OperatorSettings settings, QWidget *parent)
    : QGroupBox(QStringLiteral("Operator Smart Cards"), parent)
    , LabelOSC(instruction("LabelOSC"))
    , LabelOSC2(instruction("LabelOSC2"))
    , cmdBack(named(new QPushButton(QStringLiteral("Back to Main Options")), "cmdBack", 1))
    , FrameCard(named(new QGroupBox, "FrameCard"))
    , lblTitle(named(new QLabel(QStringLiteral("Name")), "lblTitle"))
    , txtName(named(new QLineEdit, "txtName"))
    , LabelCardNo(named(new QLabel(QStringLiteral("Card Number")), "LabelCardNo"))
    , lblNameCode(valueLabel("lblNameCode", QStringLiteral("Card number")))
    , LabelSite(named(new QLabel(QStringLiteral("Site")), "LabelSite"))
    , ComboSites3(named(new QComboBox, "ComboSites3"))
    , chkReset(named(new QCheckBox(QStringLiteral("Reset Timers")), "chkReset"))
    , chkClockIn(named(new QCheckBox(QStringLiteral("Clock In")), "chkClockIn"))
    , cmdPgm(named(new QPushButton(QStringLiteral("Programme Card")), "cmdPgm"))
    , cmdBlank(named(new QPushButton(QStringLiteral("Blank the Card")), "cmdBlank"))
    , cmdAddIbutton(named(new QPushButton(QStringLiteral("Add Name")), "cmdAddIbutton"))
    , CancelButton(named(new QPushButton(QStringLiteral("CANCEL")), "CancelButton"))
    , m_registry(registry)
    , m_settings(std::move(settings))
    , m_workflow(registry, cards, state, session, dialogs, m_settings.applicationTitle)
{
    setObjectName(QStringLiteral("FrameOperator"));

    lblTitle->setBuddy(txtName);
    LabelSite->setBuddy(ComboSites3);
    lblNameCode->setMinimumWidth(80);
    txtName->setMaxLength(40);
    ComboSites3->setMinimumWidth(220);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *button : {cmdPgm, cmdBlank, cmdAddIbutton, CancelButton})
        buttons->addWidget(button);
    buttons->addStretch(1);
    auto *panel = new QFormLayout(FrameCard);
    panel->addRow(lblTitle, txtName);
    panel->addRow(LabelCardNo, lblNameCode);
    panel->addRow(LabelSite, ComboSites3);
    panel->addRow(chkReset);
    panel->addRow(chkClockIn);
    panel->addRow(buttons);
    FrameCard->setMinimumWidth(420);
    FrameCard->setMaximumWidth(560);
    FrameCard->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(LabelOSC);
    layout->addWidget(LabelOSC2);
    layout->addSpacing(12);
    layout->addWidget(FrameCard, 0, Qt::AlignLeft);
    layout->addStretch(1);
    layout->addWidget(cmdBack, 0, Qt::AlignRight);

    // Chains each widget after the one before it, from the name field through the panel controls
    // to the back button.
    QWidget *previous = txtName;
    for (QWidget *next : {static_cast<QWidget *>(ComboSites3), static_cast<QWidget *>(chkReset),
                          static_cast<QWidget *>(chkClockIn), static_cast<QWidget *>(cmdPgm),
                          static_cast<QWidget *>(cmdBlank), static_cast<QWidget *>(cmdAddIbutton),
                          static_cast<QWidget *>(CancelButton), static_cast<QWidget *>(cmdBack)}) {
        setTabOrder(previous, next);
        previous = next;
    }

    connect(cmdPgm, &QPushButton::clicked, this, &FrameOperator::cmdPgm_Click);
    connect(cmdBlank, &QPushButton::clicked, this, &FrameOperator::cmdBlank_Click);
    connect(cmdAddIbutton, &QPushButton::clicked, this, &FrameOperator::cmdAddIbutton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &FrameOperator::CancelButton_Click);
    // activated fires only on a user choice, not on setCurrentIndex from code, so the registry's
    // stored position follows the user alone.
    connect(ComboSites3, &QComboBox::activated, this, &FrameOperator::ComboSites3_Click);
    connect(&m_registry, &Registry::sitesLoaded, this, &FrameOperator::showSites);
    connect(&m_registry, &Registry::cardsLoaded, this, &FrameOperator::showFirstCard);
    connect(&m_workflow, &OperatorWorkflow::operatorListed, this, &FrameOperator::operatorListed);
    connect(&m_workflow, &OperatorWorkflow::numberShown, lblNameCode,
            [this](qint32 number) { lblNameCode->setText(QString::number(number)); });
    connect(&m_workflow, &OperatorWorkflow::flagsShown, this, &FrameOperator::showFlags);

    // Starts in card mode so the instruction labels have text before the screen is first opened.
    showCardMode();
}

// Only stores the values: iButtonON takes effect at the next cmdOp_Click and companyCode at the
// next programming.
void FrameOperator::followSettings(qint32 companyCode, bool iButtonON)
{
    m_settings.companyCode = companyCode;
    m_settings.iButtonON = iButtonON;
}

void FrameOperator::showSites()
{
    showList(ComboSites3, siteListWithExtra(m_registry, anySite, m_registry.operatorSitePos));
}

// An empty card table always clears the number; otherwise the first card's number and ticks are
// shown only when overWrite is set, so a reload can leave the panel as it is.
void FrameOperator::showFirstCard(bool overWrite)
{
    if (m_registry.cards.isEmpty()) {
        lblNameCode->clear();
        return;
    }
    if (!overWrite)
        return;
    lblNameCode->setText(QString::number(m_registry.cards.first().number));
    showFlags(m_registry.cards.first().flagBits);
}

// Each tick mirrors one bit: flagBits holding ResetTimersFlag but not ClockInFlag ticks Reset
// Timers and clears Clock In.
void FrameOperator::showFlags(qint32 flagBits)
{
    chkReset->setChecked((flagBits & ResetTimersFlag) != 0);
    chkClockIn->setChecked((flagBits & ClockInFlag) != 0);
}

void FrameOperator::ComboSites3_Click()
{
    m_registry.operatorSitePos = ComboSites3->currentIndex();
}

// Loads sites, cards and units before choosing the mode, so the lists are current when the
// instructions appear.
void FrameOperator::cmdOp_Click()
{
    m_registry.loadSitesDataFile();
    m_registry.loadCardsDataFile(true);
    m_registry.loadUnitsDataFile();
    if (m_settings.iButtonON)
        showIButtonMode();
    else
        showCardMode();
}

// Shows the card controls hidden by I-Button mode and enables chkReset again, which showIButton
// disables.
void FrameOperator::showCardMode()
{
    for (QWidget *control :
         {static_cast<QWidget *>(LabelOSC2), static_cast<QWidget *>(LabelSite),
          static_cast<QWidget *>(ComboSites3), static_cast<QWidget *>(chkClockIn),
          static_cast<QWidget *>(cmdPgm), static_cast<QWidget *>(cmdBlank)})
        control->show();
    cmdAddIbutton->hide();
    chkReset->setEnabled(true);
    LabelOSC->setText(
            m_settings.getText(QStringLiteral("Insert Operator Smart Card to Edit Settings"), 65));
    LabelOSC2->setText(m_settings.getText(
            QStringLiteral("or Insert Blank Card to Create New Operator Card"), 122));
}

void FrameOperator::showIButtonMode()
{
    // The site list goes with its label: an I-Button operator has no site.
    for (QWidget *control :
         {static_cast<QWidget *>(LabelOSC2), static_cast<QWidget *>(LabelSite),
          static_cast<QWidget *>(ComboSites3), static_cast<QWidget *>(chkClockIn),
          static_cast<QWidget *>(cmdPgm), static_cast<QWidget *>(cmdBlank)})
        control->hide();
    cmdAddIbutton->show();
    LabelOSC->setText(QStringLiteral("Insert I-Button to show Name"));
}

// Opens the workflow's blank card first, then resets the panel to a new operator's defaults: empty
// name, Reset Timers ticked, Clock In clear, number and caption hidden.
void FrameOperator::showBlankCard()
{
    m_workflow.openBlankCard();
    FrameCard->setTitle(m_settings.getText(QStringLiteral("Add New Card"), 66));
    showNumberCaption(m_settings.getText(QStringLiteral("Card Number"), 124),
                      QStringLiteral("Card number"));
    txtName->clear();
    chkReset->setChecked(true);
    chkClockIn->setChecked(false);
    lblNameCode->hide();
    LabelCardNo->hide();
    openPanelFor(Medium::Card);
    txtName->setFocus();
}

void FrameOperator::showOperatorCard()
{
    const OperatorCardView card = m_workflow.openOperatorCard();
    FrameCard->setTitle(m_settings.getText(QStringLiteral("Edit Card Options"), 123));
    showNumberCaption(m_settings.getText(QStringLiteral("Card Number"), 124),
                      QStringLiteral("Card number"));
    openPanelFor(Medium::Card);
    lblNameCode->show();
    LabelCardNo->show();

    // An any-site card selects the last entry of the site list; a card with a site position
    // selects that entry; a card with neither leaves the stored position and selection unchanged.
    if (card.anySite)
        m_registry.operatorSitePos = ComboSites3->count() - 1;
    else if (card.sitePosition)
        m_registry.operatorSitePos = *card.sitePosition;
    if (card.anySite || card.sitePosition)
        ComboSites3->setCurrentIndex(m_registry.operatorSitePos);
    if (card.name)
        txtName->setText(*card.name);
    // The ticks show the card's own options, registered or not.
    showFlags(card.flagBits);
    // Called after the ticks are set, restoring the card controls and chkReset's enabled state in
    // case an I-Button was shown before.
    showCardMode();
    lblNameCode->setText(QString::number(card.number));
    // A name the workflow returns here replaces any name read from the card.
    if (const std::optional<QString> listed = m_workflow.greetOperatorCard(card))
        txtName->setText(*listed);
}

void FrameOperator::showIButton(qint32 reference)
{
    // Looks up the reference first; the button reads Edit Name when a name came back and Add Name
    // when none did, and the workflow is told which case applies.
    const std::optional<QString> name = m_workflow.openIButton(reference);
    FrameCard->setTitle(QStringLiteral("Edit I-Button"));
    showNumberCaption(QStringLiteral("Ref Number"), QStringLiteral("Reference number"));
    openPanelFor(Medium::IButton);
    lblNameCode->show();
    LabelCardNo->show();
    showIButtonMode();
    // Reset Timers is shown partly ticked and cannot be changed while an I-Button is in the panel.
    chkReset->setCheckState(Qt::PartiallyChecked);
    chkReset->setEnabled(false);
    lblNameCode->setText(QString::number(reference));
    txtName->setText(name.value_or(QString()));
    cmdAddIbutton->setText(name ? QStringLiteral("Edit Name") : QStringLiteral("Add Name"));
    m_workflow.greetIButton(name.has_value());
}

void FrameOperator::showNumberCaption(const QString &caption, const QString &description)
{
    LabelCardNo->setText(caption);
    lblNameCode->setAccessibleDescription(description);
}

void FrameOperator::openPanelFor(Medium medium)
{
    m_panelMedium = medium;
    FrameCard->show();
}

void FrameOperator::closePanel()
{
    m_panelMedium.reset();
    FrameCard->hide();
}

void FrameOperator::closePanelOf(Medium medium)
{
    // An empty optional never equals a medium, so with no panel open nothing happens.
    if (m_panelMedium == medium)
        closePanel();
}

void FrameOperator::CancelButton_Click()
{
    closePanel();
}

OperatorPanel FrameOperator::panelValues() const
{
    // Any-site is judged by the combo's text containing anySite, not by index; the number is
    // parsed from the label, and a blank or unreadable label gives 0.
    return {txtName->text(),
            chkReset->isChecked(),
            chkClockIn->isChecked(),
            ComboSites3->currentText().contains(anySite),
            ComboSites3->currentIndex(),
            numbers::readInt32(lblNameCode->text()).value_or(0)};
}

void FrameOperator::cmdPgm_Click()
{
    // Does nothing unless the workflow has a card to programme; the panel closes only when
    // programming reports PanelAfter::Closed and stays open otherwise.
    if (!m_workflow.cardToProgramme())
        return;
    if (m_workflow.programmeCard(panelValues(), m_settings.companyCode) == PanelAfter::Closed)
        closePanel();
}

void FrameOperator::cmdAddIbutton_Click()
{
    // Hands the panel values to the workflow; the panel is not closed here.
    m_workflow.nameIButton(panelValues());
}

void FrameOperator::cmdBlank_Click()
{
    m_workflow.blankCard();
}
