#include "frameoperator.h"

#include "listview.h"
#include "media/operatorcards.h"
#include "named.h"
#include "platform/dialogs.h"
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

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

const QString anySite = QStringLiteral("Any Site");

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
    , m_cards(cards)
    , m_state(state)
    , m_session(session)
    , m_dialogs(dialogs)
    , m_settings(std::move(settings))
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
    connect(ComboSites3, &QComboBox::activated, this, &FrameOperator::ComboSites3_Click);
    connect(&m_registry, &Registry::sitesLoaded, this, &FrameOperator::showSites);
    connect(&m_registry, &Registry::cardsLoaded, this, &FrameOperator::showFirstCard);

    showCardMode();
}

void FrameOperator::showSites()
{
    showList(ComboSites3, siteListWithExtra(m_registry, anySite, m_registry.operatorSitePos));
}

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

void FrameOperator::showFlags(qint32 flagBits)
{
    chkReset->setChecked((flagBits & ResetTimersFlag) != 0);
    chkClockIn->setChecked((flagBits & ClockInFlag) != 0);
}

void FrameOperator::ComboSites3_Click()
{
    m_registry.operatorSitePos = ComboSites3->currentIndex();
}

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

void FrameOperator::showBlankCard()
{
    m_state.existingCard = false;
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
    m_state.existingCard = true;
    FrameCard->setTitle(m_settings.getText(QStringLiteral("Edit Card Options"), 123));
    showNumberCaption(m_settings.getText(QStringLiteral("Card Number"), 124),
                      QStringLiteral("Card number"));
    openPanelFor(Medium::Card);
    lblNameCode->show();
    LabelCardNo->show();

    bool siteFound = false;
    if ((m_state.cardFlags & AnySiteFlag) != 0) {
        m_registry.operatorSitePos = ComboSites3->count() - 1;
        siteFound = true;
    } else {
        // Only registered sites count: a card whose site is not one of them
        // must not come up as an any-site card.
        for (int position = 0; position < m_registry.siteCount() && !siteFound; ++position) {
            if (m_registry.sites[position].number == m_state.cardSite) {
                m_registry.operatorSitePos = position;
                siteFound = true;
            }
        }
    }
    if (siteFound)
        ComboSites3->setCurrentIndex(m_registry.operatorSitePos);

    const int slot = findCard(m_state.cardNumber);
    if (slot >= 0)
        txtName->setText(m_registry.cards[slot].name);
    // The ticks show the card's own options, registered or not.
    showFlags(m_state.cardFlags);
    showCardMode();
    lblNameCode->setText(QString::number(m_state.cardNumber));
    if (siteFound && slot >= 0) {
        m_dialogs.beep();
        return;
    }
    m_dialogs.messageBox(QStringLiteral("Card not in database"), QStringLiteral("Warning"),
                         MsgIcon::Information);
    // A registered card whose site has gone keeps its one entry.
    if (slot >= 0 || m_registry.cardCount() >= Registry::cardCapacity)
        return;
    const QString unknown = QStringLiteral("Unknown");
    m_registry.cards.append({unknown, m_state.cardNumber, m_state.cardFlags, m_state.cardSite});
    txtName->setText(unknown);
    Q_EMIT operatorListed(unknown);
}

void FrameOperator::showIButton(qint32 reference)
{
    m_state.cardNumber = reference;
    m_state.existingCard = false;
    FrameCard->setTitle(QStringLiteral("Edit I-Button"));
    showNumberCaption(QStringLiteral("Ref Number"), QStringLiteral("Reference number"));
    openPanelFor(Medium::IButton);
    lblNameCode->show();
    LabelCardNo->show();
    showIButtonMode();
    chkReset->setCheckState(Qt::PartiallyChecked);
    chkReset->setEnabled(false);
    lblNameCode->setText(QString::number(reference));

    const int slot = findCard(reference);
    if (slot < 0) {
        txtName->clear();
        cmdAddIbutton->setText(QStringLiteral("Add Name"));
        m_dialogs.messageBox(QStringLiteral("I-Button not in database"), QStringLiteral("Warning"),
                             MsgIcon::Information);
        return;
    }
    txtName->setText(m_registry.cards[slot].name);
    m_state.existingCard = true;
    cmdAddIbutton->setText(QStringLiteral("Edit Name"));
    m_dialogs.beep();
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
    if (m_panelMedium == medium)
        closePanel();
}

void FrameOperator::CancelButton_Click()
{
    closePanel();
}

CardEntry FrameOperator::entryFromPanel() const
{
    qint32 flags = 0;
    if (chkReset->isChecked())
        flags += ResetTimersFlag;
    if (chkClockIn->isChecked())
        flags += ClockInFlag;
    if (ComboSites3->currentText().contains(anySite))
        flags += AnySiteFlag;
    return {txtName->text(), 0, flags, m_registry.siteNumberAt(ComboSites3->currentIndex())};
}

qint32 FrameOperator::panelReference() const
{
    return numbers::readInt32(lblNameCode->text()).value_or(0);
}

int FrameOperator::findCard(qint32 number) const
{
    for (int slot = 0; slot < m_registry.cardCount(); ++slot) {
        if (m_registry.cards[slot].number == number)
            return slot;
    }
    return -1;
}

void FrameOperator::cmdPgm_Click()
{
    if (!m_state.cardInserted) {
        // The card poll runs while the question is open.
        if (!confirm(QStringLiteral("Insert New Smart Card to Programme")) || !m_state.cardInserted)
            return;
    }
    // Taken after that question: the card poll handles the card put in.
    const MediaSession::Hold hold = holdForUser(m_session, m_dialogs);
    if (!hold)
        return;
    const CardEntry entry = entryFromPanel();
    if (m_state.existingCard)
        programExistingCard(entry, panelReference());
    else
        programNewCard(entry);
}

void FrameOperator::programNewCard(CardEntry entry)
{
    if (refuseFullRegistry()) {
        closePanel();
        return;
    }
    if (entry.name.isEmpty()) {
        showError(QStringLiteral("Name Field is Blank"));
        return;
    }
    if (refuseCommaIn(entry.name))
        return;
    entry.number = m_registry.newCardNumber();
    m_registry.cards.append(entry);
    Q_EMIT operatorListed(entry.name);
    lblNameCode->setText(QString::number(entry.number));

    const bool programmed
            = m_state.cardInserted
              && confirm(QStringLiteral("Programme Smart Card ?"), QStringLiteral("Confirm"))
              && m_cards.encodeSLEcard(entry, m_settings.companyCode);
    if (programmed)
        m_registry.saveCardsDataFile();
    // An operator whose card was not programmed is not kept: the table goes
    // back to the file.
    reloadCards();
    closePanel();
}

void FrameOperator::programExistingCard(const CardEntry &edited, qint32 reference)
{
    const int slot = findCard(reference);
    if (slot < 0 || edited.name.isEmpty()) {
        closePanel();
        return;
    }
    if (refuseCommaIn(edited.name))
        return;
    const CardEntry old = m_registry.cards[slot];
    const CardEntry changed {edited.name, old.number, edited.flagBits, edited.siteNumber};
    m_registry.cards[slot] = changed;
    showFlags(changed.flagBits);
    const bool saved = m_registry.saveCardsDataFile();
    reloadCards();
    if (!saved) {
        // The card is not given options the registry does not hold.
        closePanel();
        return;
    }

    if (m_state.cardInserted) {
        const bool programmed
                = confirm(QStringLiteral("Programme Smart Card ?"), QStringLiteral("Confirm"))
                  && m_cards.encodeSLEcard(changed, m_settings.companyCode);
        // The registry describes the card as it is: a card left unchanged
        // keeps its old entry.
        const int reloaded = findCard(old.number);
        if (!programmed && reloaded >= 0) {
            m_registry.cards[reloaded] = old;
            m_registry.saveCardsDataFile();
            reloadCards();
        }
    }
    closePanel();
}

void FrameOperator::cmdAddIbutton_Click()
{
    // The I-Button poll leaves the panel alone while the name is taken in.
    const MediaSession::Hold hold = holdForUser(m_session, m_dialogs);
    if (!hold)
        return;
    const QString name = txtName->text();
    if (m_state.existingCard) {
        const int slot = findCard(panelReference());
        if (slot < 0 || name.isEmpty() || refuseCommaIn(name))
            return;
        m_registry.cards[slot] = {name, m_registry.cards[slot].number, ResetTimersFlag, 0};
        m_registry.saveCardsDataFile();
        reloadCards();
        txtName->setText(name);
        return;
    }
    if (refuseFullRegistry())
        return;
    if (name.isEmpty()) {
        showError(QStringLiteral("Name Field is Blank"));
        return;
    }
    if (refuseCommaIn(name)
        || !confirm(QStringLiteral("Add Name to database ?"), QStringLiteral("Confirm")))
        return;
    m_registry.cards.append({name, m_state.cardNumber, ResetTimersFlag, 0});
    Q_EMIT operatorListed(name);
    lblNameCode->setText(QString::number(m_state.cardNumber));
    m_registry.saveCardsDataFile();
    reloadCards();
}

void FrameOperator::cmdBlank_Click()
{
    const MediaSession::Hold hold = holdForUser(m_session, m_dialogs);
    if (!hold)
        return;
    if (m_dialogs.messageBox(QStringLiteral("Blank this Card ?"), QStringLiteral("Please Confirm"),
                             MsgIcon::Question, MsgButtons::YesNo)
        == MsgAnswer::Yes)
        m_cards.blankSLEcard();
}

bool FrameOperator::confirm(const QString &text, const QString &title)
{
    return m_dialogs.messageBox(text, title.isEmpty() ? m_settings.applicationTitle : title,
                                MsgIcon::None, MsgButtons::OkCancel)
           == MsgAnswer::Ok;
}

void FrameOperator::showError(const QString &text)
{
    m_dialogs.messageBox(text, QStringLiteral("Error"), MsgIcon::Critical);
}

bool FrameOperator::refuseCommaIn(const QString &name)
{
    if (isStorableName(name))
        return false;
    m_dialogs.messageBox(commaInNameMessage(), QStringLiteral("Warning"), MsgIcon::Exclamation);
    return true;
}

bool FrameOperator::refuseFullRegistry()
{
    if (m_registry.cardCount() < Registry::cardCapacity)
        return false;
    showError(QStringLiteral("Too Many Cards - limit is 500"));
    return true;
}

void FrameOperator::reloadCards()
{
    m_registry.loadCardsDataFile(false);
}
