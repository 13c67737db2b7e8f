#include "pcscreaderwatch.h"

#include <winscard.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr auto retryAfter = std::chrono::seconds(1);
constexpr auto cancelAgainAfter = std::chrono::milliseconds(50);
const char plugAndPlay[] = R"(\\?PnP?\Notification)";

std::vector<std::string> listReaders(SCARDCONTEXT context)
{
    DWORD size = SCARD_AUTOALLOCATE;
    char *names = nullptr;
    std::vector<std::string> readers;
    if (::SCardListReaders(context, nullptr, reinterpret_cast<char *>(&names), &size)
        != SCARD_S_SUCCESS)
        return readers;
    for (const char *name = names; *name != '\0'; name += readers.back().size() + 1)
        readers.emplace_back(name);
    ::SCardFreeMemory(context, names);
    return readers;
}

} // namespace

PcscReaderWatch::PcscReaderWatch(QObject *parent)
    : ReaderWatch(parent)
{ }

PcscReaderWatch::~PcscReaderWatch()
{
    stop();
}

void PcscReaderWatch::start()
{
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_finished = false;
    m_thread = std::thread(&PcscReaderWatch::run, this);
}

// A wait in progress is cancelled; a cancel that came just before the wait
// began is lost, so it is repeated until the thread has ended.
void PcscReaderWatch::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
        while (!m_finished) {
            if (m_context != 0)
                ::SCardCancel(m_context);
            m_wake.wait_for(lock, cancelAgainAfter, [this] { return m_finished; });
        }
    }
    m_thread.join();
    m_watching = false;
}

bool PcscReaderWatch::stopping()
{
    const std::lock_guard lock(m_mutex);
    return m_stop;
}

void PcscReaderWatch::run()
{
    while (!stopping()) {
        // Readers that came or went are listed again at once; a service
        // that cannot be reached is tried again after a while.
        if ((m_context != 0 || openContext()) && watchListedReaders())
            continue;
        closeContext();
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, retryAfter, [this] { return m_stop; });
    }
    closeContext();
    const std::lock_guard lock(m_mutex);
    m_finished = true;
    m_wake.notify_all();
}

bool PcscReaderWatch::openContext()
{
    SCARDCONTEXT context = 0;
    if (::SCardEstablishContext(SCARD_SCOPE_SYSTEM, nullptr, nullptr, &context) != SCARD_S_SUCCESS)
        return false;
    const std::lock_guard lock(m_mutex);
    m_context = context;
    return true;
}

void PcscReaderWatch::closeContext()
{
    m_watching = false;
    std::intptr_t context = 0;
    {
        const std::lock_guard lock(m_mutex);
        context = std::exchange(m_context, 0);
    }
    if (context != 0)
        ::SCardReleaseContext(context);
}

// Waits until a card or a reader changes, telling each change; true when
// the readers themselves changed and are to be listed again.
bool PcscReaderWatch::watchListedReaders()
{
    const std::vector<std::string> readers = listReaders(m_context);
    std::vector<SCARD_READERSTATE> states(readers.size() + 1);
    for (std::size_t index = 0; index < readers.size(); ++index)
        states[index].szReader = readers[index].c_str();
    states.back().szReader = plugAndPlay;
    for (SCARD_READERSTATE &state : states)
        state.dwCurrentState = SCARD_STATE_UNAWARE;
    if (::SCardGetStatusChange(m_context, 0, states.data(), states.size()) != SCARD_S_SUCCESS)
        return false;
    // Whatever happened before the watch began is looked at once.
    m_watching = true;
    tellChanged();
    for (;;) {
        for (SCARD_READERSTATE &state : states)
            state.dwCurrentState = state.dwEventState & ~SCARD_STATE_CHANGED;
        const LONG rv = ::SCardGetStatusChange(m_context, INFINITE, states.data(), states.size());
        if (rv == SCARD_E_TIMEOUT)
            continue;
        if (rv != SCARD_S_SUCCESS || stopping())
            return false;
        tellChanged();
        for (const SCARD_READERSTATE &state : states) {
            if ((state.dwEventState & SCARD_STATE_CHANGED) != 0
                && (&state == &states.back() || (state.dwEventState & SCARD_STATE_UNKNOWN) != 0))
                return true;
        }
    }
}

// Handed to the owner's thread: the poll that listens runs there.
void PcscReaderWatch::tellChanged()
{
    QMetaObject::invokeMethod(this, &ReaderWatch::changed, Qt::QueuedConnection);
}

} // namespace platform
