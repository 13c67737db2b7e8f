#pragma once

#include "cardreader.h"
#include "operator/operatorcard.h"

#include <QString>

#include <optional>

class CardReader;
class RandomSource;
struct CardEntry;
namespace platform {
class Dialogs;
}

// What the program knows about the operator card in the reader, and about
// the operator medium last presented.
struct OperatorCardState
{
    // The PSC to present to the card in the reader, and whether the card has
    // accepted it since it was inserted. A PSC the card refused is not
    // presented again: every refusal burns one of the card's three tries.
    operatorcard::Psc cardPIN = operatorcard::blankPSC;
    bool pinAccepted = false;

    // The identity of the last operator card that decoded.
    int cardSite = 0;
    int cardNumber = 0;
    int cardFlags = 0;

    // A card that left the reader after its PSC was changed (or while it
    // was, with no answer to tell whether the chip took it) and before its
    // record was written: its record still names `recordPIN`, its chip may
    // hold `chipPIN`. The next card whose record names `recordPIN` is
    // offered `chipPIN` first, and put back to `recordPIN` when it takes it.
    struct StrandedPIN
    {
        operatorcard::Psc recordPIN;
        operatorcard::Psc chipPIN;
    };
    std::optional<StrandedPIN> stranded;

    // Set by the card poll: the card in the reader has been handled.
    bool cardInserted = false;
    // The handled operator card as the poll read it, and as the last write
    // left it: writes go to that card only.
    std::optional<CardMark> cardMark;
    // The medium presented belongs to a registered operator.
    bool existingCard = false;
};

// Writing, reading and blanking the operator record of the SLE4442 card in
// the reader. They report to the user themselves; a write is reported done
// only when the card reads back what was written. Writes go only to the
// card the poll handled (`cardMark`): another card put in meanwhile is left
// alone.
class OperatorCards
{
public:
    OperatorCards(CardReader &reader, platform::Dialogs &dialogs, RandomSource &random,
                  OperatorCardState &state);

    // Presents the PSC that the card's record names (recordPIN; the blank
    // PSC for a blank card), after the stranded PSC when the card may be the
    // one left stranded. True when the card accepted one. A card that may be
    // the stranded one and has a single try left is offered neither: the
    // person is told, and the card keeps its last try.
    bool presentCardPIN(const operatorcard::Psc &recordPIN);

    // Gives the card a new PSC and writes the entry's record with it. When
    // the record cannot be written, the card's old record and PSC are put
    // back before the error is shown. True when the card was programmed.
    bool encodeSLEcard(const CardEntry &entry, int companyCode);

    // Deciphers the record read into cardData; on a good check byte takes
    // the identity and the card's PSC.
    bool decodeSLEcard();

    // Gives the card back the blank PSC and a blank record.
    bool blankSLEcard();

private:
    bool handledCardInReader();
    bool programCard(const CardEntry &entry, int companyCode);
    bool blankCard();
    // Writes the record range of cardData; on failure puts the card's
    // previous bytes and PSC back. False when the write failed.
    bool writeRecordOrRestore(const operatorcard::Psc &oldPIN,
                              const std::array<std::int32_t, 257> &previous);
    bool readRecordRange(std::array<std::int32_t, 257> &onCard);
    void settleFailedPINChange(const operatorcard::Psc &oldPIN, const operatorcard::Psc &newPIN);
    void showError(const QString &text);

    CardReader &m_reader;
    platform::Dialogs &m_dialogs;
    RandomSource &m_random;
    OperatorCardState &m_state;
};
