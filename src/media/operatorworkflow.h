#pragma once

#include "mediasession.h"
#include "platform/result.h"

#include <QObject>
#include <QString>

#include <optional>

class OperatorCards;
class Registry;
struct CardEntry;
struct OperatorCardState;

// The operator panel as the person left it.
struct OperatorPanel
{
    QString name;
    bool resetTimers = false;
    bool clockIn = false;
    bool anySite = false; // the site list shows "Any Site"
    int sitePosition = -1; // in the site list; -1 for none
    qint32 number = 0; // the card number or I-Button reference the panel shows
};

// A decoded operator card as the registry knows it.
struct OperatorCardView
{
    qint32 number = 0;
    qint32 flagBits = 0;
    bool anySite = false;
    std::optional<int> sitePosition; // of its registered site
    std::optional<QString> name; // when its number is registered

    bool registered() const { return (anySite || sitePosition) && name; }
};

// Whether the operator panel stays open after an action.
enum class PanelAfter { Open, Closed };

// The operator screen's rules: what an operator card or I-Button presented
// opens, and the programming, blanking and naming that keep the registry
// and the card in step. Every action on the medium holds the media session;
// questions and messages go through the dialogs, and what the panel should
// show meanwhile is signalled.
class OperatorWorkflow : public QObject
{
    Q_OBJECT
public:
    OperatorWorkflow(Registry &registry, OperatorCards &cards, OperatorCardState &state,
                     MediaSession &session, platform::Dialogs &dialogs, QString applicationTitle,
                     QObject *parent = nullptr);

    // A blank card that took the blank PSC: a new operator.
    void openBlankCard();
    // The operator card that decoded, opened for editing.
    OperatorCardView openOperatorCard();
    // Once the panel shows the card: a beep for a registered card; else a
    // warning, and a card number the table lacks is listed as "Unknown"
    // until the card is programmed. The name listed, if any.
    std::optional<QString> greetOperatorCard(const OperatorCardView &card);
    // An identity I-Button: its registered name, if any.
    std::optional<QString> openIButton(qint32 reference);
    // Once the panel shows the I-Button: a beep, or a warning when unknown.
    void greetIButton(bool registered);

    // "Programme Card" first makes sure a card is in the reader, asking for
    // one when there is none. The card poll runs while the question is
    // open and may open the panel for the card put in, so the panel is read
    // after this, for programmeCard.
    bool cardToProgramme();
    // Programmes the card in the reader for the panel's operator: a new
    // operator is registered once the card holds it; a registered one is
    // saved first, and put back when the card is not programmed.
    PanelAfter programmeCard(const OperatorPanel &panel, qint32 companyCode);
    // "Add Name" / "Edit Name": registers or renames the I-Button's operator.
    // Nothing is written to the I-Button.
    void nameIButton(const OperatorPanel &panel);
    // "Blank the Card", after asking. The registry is not changed.
    void blankCard();

Q_SIGNALS:
    // A name is about to be registered; the operator lists show it.
    void operatorListed(const QString &name);
    // The panel's number and option ticks as the action stores them.
    void numberShown(qint32 number);
    void flagsShown(qint32 flagBits);

private:
    CardEntry entryOf(const OperatorPanel &panel) const;
    PanelAfter programmeNewCard(CardEntry entry, qint32 companyCode);
    PanelAfter programmeExistingCard(const CardEntry &edited, qint32 reference, qint32 companyCode);
    void addIButtonName(const QString &name);
    void renameIButton(const QString &name, qint32 reference);
    std::optional<int> sitePositionOf(qint32 siteNumber) const;
    // An OK/Cancel question; untitled ones carry the application's title.
    bool confirm(const QString &text, const QString &title = {});
    void showError(const QString &text);
    // Shows a failure; true when there was none.
    bool accepted(const platform::Result<> &result);

    Registry &m_registry;
    OperatorCards &m_cards;
    OperatorCardState &m_state;
    MediaSession &m_session;
    platform::Dialogs &m_dialogs;
    QString m_applicationTitle;
};
