/*
 * Drives the shared vpcd reader through a VpcdCard and waits on pcscd's reader events, so insert()
 * and pull() return only after pcscd has seen the change. The constructor opens one PC/SC context
 * for the object's whole life. Without it waitForCard fails at once. insert() pulls any card
 * already in the slot first, so at most one card is present.
 */
#include "virtualcardslot.h"

#include "vcard/vpcdcard.h"

#include <winscard.h>

#include <QDeadlineTimer>
#include <QtGlobal>

#include <string>

namespace {

constexpr int eventTimeoutMs = 5000;

} // namespace

VirtualCardSlot::VirtualCardSlot()
{
    SCARDCONTEXT context = 0;
    if (SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) == SCARD_S_SUCCESS)
        m_context = context;
}

VirtualCardSlot::~VirtualCardSlot()
{
    pull();
    if (m_context != 0)
        SCardReleaseContext(m_context);
}

bool VirtualCardSlot::insert(VirtualCard &card)
{
    pull();
    m_card = std::make_unique<VpcdCard>(card);
    std::string error;
    // A failed insert leaves m_card set, and the next pull() or the destructor waits for it to be
    // absent.
    if (!m_card->insert(VpcdCard::firstReaderPort, error)) {
        qWarning("%s", error.c_str());
        return false;
    }
    return waitForCard(true);
}

bool VirtualCardSlot::pull()
{
    if (!m_card)
        return true;
    // Dropping the VpcdCard takes the card out, and the wait then confirms that pcscd reports the
    // reader empty.
    m_card.reset();
    return waitForCard(false);
}

bool VirtualCardSlot::waitForCard(bool present)
{
    if (m_context == 0)
        return false;
    SCARD_READERSTATE state {};
    state.szReader = readerName;
    state.dwCurrentState = SCARD_STATE_UNAWARE;
    const QDeadlineTimer deadline(eventTimeoutMs);
    for (;;) {
        // Starting from UNAWARE makes the first call return the current state at once. Later calls
        // block until the state changes or the remaining time ends, and a time-out comes back as a
        // non-success result.
        const LONG rv = SCardGetStatusChange(m_context, DWORD(deadline.remainingTime()), &state, 1);
        if (rv != SCARD_S_SUCCESS)
            return false;
        const bool cardIn = (state.dwEventState & SCARD_STATE_PRESENT) != 0;
        // pcscd reports a card once it has powered it and read its ATR.
        const bool settled
                = !cardIn || (state.dwEventState & SCARD_STATE_MUTE) != 0 || state.cbAtr > 0;
        if (cardIn == present && settled)
            return true;
        // The reported state becomes the known one, so the next call waits for a further change.
        // The CHANGED flag is cleared because it is not part of the state itself.
        state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
    }
}
