#pragma once

#include "cardreader.h"
#include "platform/memoryimage.h"
#include "settings/memorycodec.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>

class MediaSession;
class OperatorCards;
class Registry;
struct OperatorCardState;
namespace platform {
class Dialogs;
class ReaderWatch;
} // namespace platform

// The screens a medium brings up.
enum class Screen { Options, Setup, Operator, Manager };

// The status when the reader is empty, naming the media the program reads.
QString noMediumText(bool iButtonOn);

// The card poll: a card put in the reader anywhere in the program brings up
// what fits it. Each tick holds the media session, so a card is left alone
// while another action runs and handled at the tick after it. The screens
// follow what it reports by its signals.
class CardPoll : public QObject
{
    Q_OBJECT
public:
    CardPoll(CardReader &reader, OperatorCards &operatorCards, OperatorCardState &operatorState,
             MediaSession &session, Registry &registry, platform::Dialogs &dialogs,
             QObject *parent = nullptr);

    QTimer *const Timer1;
    void Timer1_Timer();

    // Without a reader in use the poll stays off.
    void setReaderInUse(bool inUse);
    bool readerInUse() const { return m_readerInUse; }
    // With the I-Button reader on too, the texts name both media.
    void setIButtonOn(bool on) { m_iButtonOn = on; }
    bool iButtonOn() const { return m_iButtonOn; }

    // Another action said what the reader holds (card type, -1 for a reader
    // error): the poll does not say it again.
    void noteCardState(int cardType) { m_cardState = cardType; }

    // An action stops the poll while it works, and starts it again after;
    // after a write the card in the reader is examined afresh.
    void pause();
    void resume(bool cardWritten);
    // The next look comes after ms milliseconds, e.g. once a transfer is over.
    void lookAgainIn(int ms);

    // While the watch is watching, a tick that has nothing new to look at
    // leaves the smart-card service alone.
    void setReaderWatch(platform::ReaderWatch *watch);

    // Another already told why the reader cannot be used: the poll says it
    // again only once it changes.
    void noteReason(const QString &reason) { m_readerReason = reason; }
    // Why the reader cannot be used now; empty while it can.
    const QString &readerReason() const { return m_readerReason; }

Q_SIGNALS:
    void statusChanged(const QString &status);
    // A reader was found after none could be used, or lost: the screens
    // that list the readers look again.
    void readerChanged();
    // "Make Setup …", "Make Read Setup …" and "Read Card" may be used.
    void cardButtonsEnabled(bool enabled);
    void screenWanted(Screen screen);
    // The setup screen's image and where it came from, to decode.
    void setupImageRead(const MemoryImage &image, setup::ImageSource source);
    // A blank card: the setup screen goes back to its first tab.
    void blankCardFound();
    // The card left the reader: a panel opened for it closes.
    void cardLeft();
    // A manager card is in the reader, to be read whole and exported.
    void managerCardFound(const QString &status);
    // An SLE4442 card went in, was found blank, or decoded as an operator's.
    void operatorCardFound();
    void blankOperatorCard();
    void operatorCardDecoded();

private:
    bool nothingToLookAt();
    bool readerUsable();
    void readerGone();
    void tellReason(const QString &reason);
    bool cardChanged();
    void applyReaderState(int state, bool newState);
    void markCardHandled();
    void handleI2cCard();
    void dispatchSetupImage(const MemoryImage &image, const QString &sized);
    void handleOperatorCard();

    CardReader &m_reader;
    OperatorCards &m_operatorCards;
    OperatorCardState &m_operatorState;
    MediaSession &m_session;
    Registry &m_registry;
    platform::Dialogs &m_dialogs;
    bool m_readerInUse = true;
    bool m_iButtonOn = false;
    // What the poll last found (card type, -1 for a reader error, -2 before
    // the first look): the screens follow the reader's changes, not its
    // every tick.
    int m_cardState = -2;
    // The reader's insertion count of the card the poll handled last.
    std::uint32_t m_handledInsertion = 0;
    QString m_readerReason;
    platform::ReaderWatch *m_watch = nullptr;
    // The watch told a change the poll has not looked at yet.
    bool m_changeTold = true;
    // The last look found what only a change in the readers can alter.
    bool m_settled = false;
};
