/*
 * Carries out the operator screen's actions, between the panel, the registry, the card layer and
 * the user. The open methods set existingCard, and programmeCard and nameIButton later branch on
 * it. A new operator is registered only after its card is programmed. A registered operator's
 * entry is changed first and put back if the card is not. Each action on the medium first takes a
 * media-session hold through holdForUser and gives up when none is granted. Registry failures
 * reach the user through accepted, and questions go through confirm.
 */
#include "operatorworkflow.h"

#include "operatorcards.h"
#include "platform/dialogs.h"
#include "registry/registry.h"

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

OperatorWorkflow::OperatorWorkflow(Registry &registry, OperatorCards &cards,
                                   OperatorCardState &state, MediaSession &session,
                                   platform::Dialogs &dialogs, QString applicationTitle,
                                   QObject *parent)
    : QObject(parent)
    , m_registry(registry)
    , m_cards(cards)
    , m_state(state)
    , m_session(session)
    , m_dialogs(dialogs)
    , m_applicationTitle(std::move(applicationTitle))
{ }

void OperatorWorkflow::openBlankCard()
{
    // Only existingCard changes: the identity fields decoded from the last operator card stay in
    // the state.
    m_state.existingCard = false;
}

OperatorCardView OperatorWorkflow::openOperatorCard()
{
    m_state.existingCard = true;
    OperatorCardView card;
    card.number = m_state.cardNumber;
    card.flagBits = m_state.cardFlags;
    // The any-site option is a bit of the card's flags. When it is set, no site position is looked
    // up, so sitePosition stays empty.
    card.anySite = (m_state.cardFlags & AnySiteFlag) != 0;
    // Only registered sites count: a card whose site is not one of them
    // must not come up as an any-site card.
    if (!card.anySite)
        card.sitePosition = sitePositionOf(m_state.cardSite);
    // A negative slot means the number is not registered. The name then stays empty, so
    // registered() is false.
    const int slot = m_registry.findCard(m_state.cardNumber);
    if (slot >= 0)
        card.name = m_registry.cards[slot].name;
    return card;
}

std::optional<QString> OperatorWorkflow::greetOperatorCard(const OperatorCardView &card)
{
    // registered() needs a name and either the any-site bit or a site found among the registered
    // sites.
    if (card.registered()) {
        m_dialogs.beep();
        return std::nullopt;
    }
    m_dialogs.messageBox(QStringLiteral("Card not in database"), QStringLiteral("Warning"),
                         MsgIcon::Information);
    // A registered card whose site has gone keeps its one entry.
    if (card.name)
        return std::nullopt;
    const QString unknown = QStringLiteral("Unknown");
    // The placeholder carries the decoded number, flags and site. If the registry refuses it,
    // nothing is listed or returned.
    if (!m_registry.addUnsavedOperator(
                {unknown, m_state.cardNumber, m_state.cardFlags, m_state.cardSite}))
        return std::nullopt;
    Q_EMIT operatorListed(unknown);
    return unknown;
}

std::optional<QString> OperatorWorkflow::openIButton(qint32 reference)
{
    // The reference is kept even when unregistered, so addIButtonName later registers the operator
    // under it.
    m_state.cardNumber = reference;
    const int slot = m_registry.findCard(reference);
    m_state.existingCard = slot >= 0;
    if (slot < 0)
        return std::nullopt;
    return m_registry.cards[slot].name;
}

void OperatorWorkflow::greetIButton(bool registered)
{
    if (registered)
        m_dialogs.beep();
    else
        m_dialogs.messageBox(QStringLiteral("I-Button not in database"), QStringLiteral("Warning"),
                             MsgIcon::Information);
}

bool OperatorWorkflow::cardToProgramme()
{
    // cardInserted is read again after the answer because the poll may set it while the question
    // is open. OK pressed with no card still gives false.
    if (m_state.cardInserted)
        return true;
    // The card poll runs while the question is open.
    return confirm(QStringLiteral("Insert New Smart Card to Programme")) && m_state.cardInserted;
}

PanelAfter OperatorWorkflow::programmeCard(const OperatorPanel &panel, qint32 companyCode)
{
    // Taken after cardToProgramme's question: the card poll handles the card
    // put in.
    const MediaSession::Hold hold = holdForUser(m_session, m_dialogs);
    // Without a hold nothing is done, and the panel stays open for another try.
    if (!hold)
        return PanelAfter::Open;
    const CardEntry entry = entryOf(panel);
    if (m_state.existingCard)
        return programmeExistingCard(entry, panel.number, companyCode);
    return programmeNewCard(entry, companyCode);
}

CardEntry OperatorWorkflow::entryOf(const OperatorPanel &panel) const
{
    // Each ticked option adds its flag. For example, resetTimers and anySite give ResetTimersFlag
    // + AnySiteFlag. The number is left 0 for the caller to fill.
    qint32 flags = 0;
    if (panel.resetTimers)
        flags += ResetTimersFlag;
    if (panel.clockIn)
        flags += ClockInFlag;
    if (panel.anySite)
        flags += AnySiteFlag;
    return {panel.name, 0, flags, m_registry.siteNumberAt(panel.sitePosition)};
}

PanelAfter OperatorWorkflow::programmeNewCard(CardEntry entry, qint32 companyCode)
{
    if (!accepted(m_registry.operatorRoom()))
        return PanelAfter::Closed;
    if (entry.name.isEmpty()) {
        showError(QStringLiteral("Name Field is Blank"));
        return PanelAfter::Open;
    }
    if (!accepted(Registry::storableName(entry.name)))
        return PanelAfter::Open;
    // A number is drawn only after the room and name checks pass, so a rejected name uses none.
    entry.number = m_registry.newCardNumber();
    Q_EMIT operatorListed(entry.name);
    Q_EMIT numberShown(entry.number);

    // Short-circuit order matters: with no card there is no question, and Cancel means
    // encodeSLEcard never writes.
    const bool programmed
            = m_state.cardInserted
              && confirm(QStringLiteral("Programme Smart Card ?"), QStringLiteral("Confirm"))
              && m_cards.encodeSLEcard(entry, companyCode);
    if (!programmed) {
        // An operator whose card was not programmed is not kept: the lists
        // go back to the file.
        m_registry.loadCardsDataFile(false);
        return PanelAfter::Closed;
    }
    // The card already holds the record here. A failed registration is shown, but the card is not
    // blanked.
    accepted(m_registry.addOperator(entry));
    return PanelAfter::Closed;
}

PanelAfter OperatorWorkflow::programmeExistingCard(const CardEntry &edited, qint32 reference,
                                                   qint32 companyCode)
{
    // A reference that is no longer registered, or a blank name, closes the panel without a
    // message.
    const int slot = m_registry.findCard(reference);
    if (slot < 0 || edited.name.isEmpty())
        return PanelAfter::Closed;
    if (!accepted(Registry::storableName(edited.name)))
        return PanelAfter::Open;
    // A copy is taken before changeOperator so the old entry can be put back if the card is not
    // programmed.
    const CardEntry old = m_registry.cards[slot];
    // The registered number is kept: editing never renumbers a card.
    const CardEntry changed {edited.name, old.number, edited.flagBits, edited.siteNumber};
    Q_EMIT flagsShown(changed.flagBits);
    // The card is not given options the registry does not hold.
    if (!accepted(m_registry.changeOperator(slot, changed)) || !m_state.cardInserted)
        return PanelAfter::Closed;

    const bool programmed
            = confirm(QStringLiteral("Programme Smart Card ?"), QStringLiteral("Confirm"))
              && m_cards.encodeSLEcard(changed, companyCode);
    // The registry describes the card as it is: a card left unchanged keeps
    // its old entry.
    const int reloaded = m_registry.findCard(old.number);
    if (!programmed && reloaded >= 0)
        accepted(m_registry.changeOperator(reloaded, old));
    return PanelAfter::Closed;
}

void OperatorWorkflow::nameIButton(const OperatorPanel &panel)
{
    // The I-Button poll leaves the panel alone while the name is taken in.
    const MediaSession::Hold hold = holdForUser(m_session, m_dialogs);
    if (!hold)
        return;
    if (m_state.existingCard)
        renameIButton(panel.name, panel.number);
    else
        addIButtonName(panel.name);
}

void OperatorWorkflow::renameIButton(const QString &name, qint32 reference)
{
    const int slot = m_registry.findCard(reference);
    if (slot < 0 || name.isEmpty() || !accepted(Registry::storableName(name)))
        return;
    // Renaming also sets the flags to ResetTimersFlag and the site to 0, whatever the entry held
    // before.
    accepted(m_registry.changeOperator(slot,
                                       {name, m_registry.cards[slot].number, ResetTimersFlag, 0}));
}

void OperatorWorkflow::addIButtonName(const QString &name)
{
    if (!accepted(m_registry.operatorRoom()))
        return;
    if (name.isEmpty()) {
        showError(QStringLiteral("Name Field is Blank"));
        return;
    }
    if (!accepted(Registry::storableName(name))
        || !confirm(QStringLiteral("Add Name to database ?"), QStringLiteral("Confirm")))
        return;
    Q_EMIT operatorListed(name);
    Q_EMIT numberShown(m_state.cardNumber);
    // An I-Button operator is always stored with ResetTimersFlag and site 0.
    accepted(m_registry.addOperator({name, m_state.cardNumber, ResetTimersFlag, 0}));
}

void OperatorWorkflow::blankCard()
{
    const MediaSession::Hold hold = holdForUser(m_session, m_dialogs);
    if (!hold)
        return;
    // Only a Yes blanks the card. blankSLEcard reports its own result, so it is not checked here.
    if (m_dialogs.messageBox(QStringLiteral("Blank this Card ?"), QStringLiteral("Please Confirm"),
                             MsgIcon::Question, MsgButtons::YesNo)
        == MsgAnswer::Yes)
        m_cards.blankSLEcard();
}

std::optional<int> OperatorWorkflow::sitePositionOf(qint32 siteNumber) const
{
    // The result is a position in the registry's site list, not a site number. With duplicate
    // numbers, the first match wins.
    for (int position = 0; position < m_registry.siteCount(); ++position) {
        if (m_registry.sites[position].number == siteNumber)
            return position;
    }
    return std::nullopt;
}

bool OperatorWorkflow::confirm(const QString &text, const QString &title)
{
    // An empty title falls back to the application title. Only OK counts as consent, so closing
    // the box refuses.
    return m_dialogs.messageBox(text, title.isEmpty() ? m_applicationTitle : title, MsgIcon::None,
                                MsgButtons::OkCancel)
           == MsgAnswer::Ok;
}

void OperatorWorkflow::showError(const QString &text)
{
    m_dialogs.messageBox(text, QStringLiteral("Error"), MsgIcon::Critical);
}

bool OperatorWorkflow::accepted(const platform::Result<> &result)
{
    return platform::show(m_dialogs, result);
}
