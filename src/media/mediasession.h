#pragma once

#include <utility>

namespace platform {
class Dialogs;
}

// The two kinds of medium the program reads and writes.
enum class Medium { Card, IButton };

// One medium action at a time. Both readers may hold a medium at once, and
// an action (a poll's tick with its questions, a write with its
// confirmation) lets the event loop run while it waits for the person or
// the device. Every action holds the session from its first byte to its
// last question, so the other reader's poll neither changes the screens
// nor touches the media under it; a medium that arrives meanwhile is
// handled by that poll once the action is over.
class MediaSession
{
public:
    // The session, held until destroyed; empty when another action held it.
    class Hold
    {
    public:
        Hold() = default;
        Hold(Hold &&other) noexcept
            : m_session(std::exchange(other.m_session, nullptr))
        { }
        Hold &operator=(Hold &&) = delete;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        ~Hold()
        {
            if (m_session != nullptr)
                m_session->m_held = false;
        }
        explicit operator bool() const { return m_session != nullptr; }

    private:
        friend class MediaSession;
        explicit Hold(MediaSession *session)
            : m_session(session)
        { }
        MediaSession *m_session = nullptr;
    };

    [[nodiscard]] Hold tryHold()
    {
        if (m_held)
            return {};
        m_held = true;
        return Hold(this);
    }

private:
    bool m_held = false;
};

// The session for an action the person asked for. While another action
// holds it, says so and gives an empty hold: the person tries again later.
MediaSession::Hold holdForUser(MediaSession &session, platform::Dialogs &dialogs);

// Tells the person that the medium in the reader (if any) is no longer the
// one the action read, so nothing was written to it.
void reportChangedMedium(platform::Dialogs &dialogs, Medium medium);
