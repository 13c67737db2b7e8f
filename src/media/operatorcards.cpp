#include "operatorcards.h"

#include "mediasession.h"
#include "platform/dialogs.h"
#include "registry/registry.h"

#include <QString>

#include <algorithm>

using operatorcard::Psc;
using platform::MsgIcon;

namespace {

using CardImage = std::array<std::int32_t, CardReader::sleSize + 1>;

bool changePIN(CardReader &reader, const Psc &from, const Psc &to)
{
    return reader.changePIN(from[0], from[1], from[2], to[0], to[1], to[2]);
}

bool verifyPIN(CardReader &reader, const Psc &pin)
{
    return reader.verifyPIN(pin[0], pin[1], pin[2]);
}

void copyRecordRange(const CardImage &from, CardImage &to)
{
    std::copy(from.begin() + operatorcard::recordFirst, from.begin() + operatorcard::recordLast + 1,
              to.begin() + operatorcard::recordFirst);
}

} // namespace

OperatorCards::OperatorCards(CardReader &reader, platform::Dialogs &dialogs, RandomSource &random,
                             OperatorCardState &state)
    : m_reader(reader)
    , m_dialogs(dialogs)
    , m_random(random)
    , m_state(state)
{ }

bool OperatorCards::presentCardPIN(const Psc &recordPIN)
{
    if (m_state.stranded && m_state.stranded->recordPIN == recordPIN
        && m_reader.pinTriesLeft() == 1) {
        // The stranded PSC is a guess, and so is the record's while the chip
        // may hold the other: a wrong one would lock the card for good.
        m_dialogs.messageBox(
                QStringLiteral("This card has one try of its PIN left, and which PIN it holds is "
                               "not certain: it may have been taken out while its PIN was being "
                               "changed.\r\n\r\nNo PIN was tried, so the card keeps its last "
                               "try. It cannot be programmed or blanked here."),
                QStringLiteral("Warning"), MsgIcon::Exclamation);
        m_state.pinAccepted = false;
        return false;
    }
    if (m_state.stranded && m_state.stranded->recordPIN == recordPIN) {
        const Psc chipPIN = m_state.stranded->chipPIN;
        // A refusal here burns one try; the right PSC presented next gives
        // all three back.
        if (verifyPIN(m_reader, chipPIN)) {
            m_state.pinAccepted = true;
            if (changePIN(m_reader, chipPIN, recordPIN)) {
                m_state.stranded.reset();
                m_state.cardPIN = recordPIN;
            } else {
                m_state.cardPIN = chipPIN;
            }
            return true;
        }
    }
    m_state.cardPIN = recordPIN;
    m_state.pinAccepted = verifyPIN(m_reader, recordPIN);
    // The stranded card came back with its new record after all: the write
    // went through though its answer was lost.
    if (m_state.pinAccepted && m_state.stranded && m_state.stranded->chipPIN == recordPIN)
        m_state.stranded.reset();
    return m_state.pinAccepted;
}

bool OperatorCards::handledCardInReader()
{
    if (m_state.cardMark && m_reader.markCard() == m_state.cardMark)
        return true;
    reportChangedMedium(m_dialogs, Medium::Card);
    return false;
}

bool OperatorCards::encodeSLEcard(const CardEntry &entry, int companyCode)
{
    if (!handledCardInReader())
        return false;
    const bool programmed = programCard(entry, companyCode);
    m_state.cardMark = m_reader.markCard(); // the card as the write left it
    return programmed;
}

bool OperatorCards::blankSLEcard()
{
    if (!handledCardInReader())
        return false;
    const bool blanked = blankCard();
    m_state.cardMark = m_reader.markCard();
    return blanked;
}

bool OperatorCards::programCard(const CardEntry &entry, int companyCode)
{
    if (!m_state.pinAccepted) {
        showError(QStringLiteral("Error writing PIN to the smart card"));
        return false;
    }
    CardImage onCard;
    if (!readRecordRange(onCard)) {
        showError(QStringLiteral("Error Programming Smart Card"));
        return false;
    }
    CardImage &data = m_reader.cardData;
    const Psc oldPIN = m_state.cardPIN;
    const Psc newPIN = operatorcard::drawSeedsAndPsc(data, m_random);
    if (!changePIN(m_reader, oldPIN, newPIN)) {
        settleFailedPINChange(oldPIN, newPIN);
        data = onCard;
        showError(QStringLiteral("Error writing PIN to the smart card"));
        return false;
    }
    m_state.cardPIN = newPIN;
    operatorcard::layOutRecord(data, companyCode, entry.siteNumber, entry.number, entry.flagBits);
    if (!writeRecordOrRestore(oldPIN, onCard)) {
        showError(QStringLiteral("Error Programming Smart Card"));
        return false;
    }
    m_dialogs.messageBox(QStringLiteral("Smart Card Programmed OK"), QStringLiteral("Card"),
                         MsgIcon::None);
    return true;
}

bool OperatorCards::decodeSLEcard()
{
    const std::optional<operatorcard::Identity> identity
            = operatorcard::readRecord(m_reader.cardData);
    if (!identity)
        return false;
    m_state.cardPIN = identity->psc;
    m_state.pinAccepted = false; // not presented yet
    m_state.cardSite = identity->site;
    m_state.cardNumber = identity->number;
    m_state.cardFlags = identity->flags;
    return true;
}

bool OperatorCards::blankCard()
{
    if (!m_state.pinAccepted) {
        showError(QStringLiteral("Error Erasing PIN on the smart card"));
        return false;
    }
    CardImage onCard;
    if (!readRecordRange(onCard)) {
        showError(QStringLiteral("Error Writing Smart Card"));
        return false;
    }
    CardImage &data = m_reader.cardData;
    const Psc oldPIN = m_state.cardPIN;
    operatorcard::blankRecord(data);
    if (!changePIN(m_reader, oldPIN, operatorcard::blankPSC)) {
        settleFailedPINChange(oldPIN, operatorcard::blankPSC);
        data = onCard;
        showError(QStringLiteral("Error Erasing PIN on the smart card"));
        return false;
    }
    // The card stays in the reader: whatever is done next must present the
    // PSC it has now.
    m_state.cardPIN = operatorcard::blankPSC;
    if (!writeRecordOrRestore(oldPIN, onCard)) {
        showError(QStringLiteral("Error Writing Smart Card"));
        return false;
    }
    m_dialogs.messageBox(QStringLiteral("Smart Card Blanked OK"), QStringLiteral("Card"),
                         MsgIcon::None);
    return true;
}

void OperatorCards::settleFailedPINChange(const Psc &oldPIN, const Psc &newPIN)
{
    // The card may have gone after taking the new PSC, its answer lost. If
    // it no longer takes the old one, the new one is kept for its return:
    // forgotten, it would leave a card nobody can present a PSC to.
    m_state.pinAccepted = verifyPIN(m_reader, oldPIN);
    if (!m_state.pinAccepted)
        m_state.stranded = OperatorCardState::StrandedPIN {oldPIN, newPIN};
}

bool OperatorCards::readRecordRange(CardImage &onCard)
{
    // The image may hold the record deciphered; what goes back on a failure
    // must be the card's own bytes.
    onCard = m_reader.cardData;
    if (!m_reader.readSLEBlock(operatorcard::recordFirst, operatorcard::recordLast + 1))
        return false;
    copyRecordRange(m_reader.cardData, onCard);
    return true;
}

bool OperatorCards::writeRecordOrRestore(const Psc &oldPIN, const CardImage &previous)
{
    if (m_reader.writeSLEBlock(operatorcard::recordFirst, operatorcard::recordLast))
        return true;
    // Leave the card as it was: its record, and the PSC that record names.
    const Psc chipPIN = m_state.cardPIN;
    copyRecordRange(previous, m_reader.cardData);
    m_reader.writeSLEBlock(operatorcard::recordFirst, operatorcard::recordLast);
    if (changePIN(m_reader, chipPIN, oldPIN)) {
        m_state.cardPIN = oldPIN;
    } else {
        // The card has gone (or stopped answering) with the new PSC.
        m_state.stranded = OperatorCardState::StrandedPIN {oldPIN, chipPIN};
        m_state.pinAccepted = false;
    }
    return false;
}

void OperatorCards::showError(const QString &text)
{
    m_dialogs.messageBox(text, QStringLiteral("Error"), MsgIcon::Critical);
}
