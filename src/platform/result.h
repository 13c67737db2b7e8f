#pragma once

#include "dialogs.h"

#include <QString>

#include <utility>
#include <variant>

namespace platform {

// What the user is told when an action fails: the message box's text,
// title and icon, exactly as the screen shows them.
struct Failure
{
    QString text;
    QString title = QStringLiteral("Error");
    MsgIcon icon = MsgIcon::Exclamation;
};

// The failure of a routine that writes files, as reportError shows it: a
// critical box titled "Error detected" with the routine's own message and
// the cause.
inline Failure fileFailure(const QString &message, const QString &cause)
{
    return {message + QStringLiteral("  \n - ") + cause, QStringLiteral("Error detected"),
            MsgIcon::Critical};
}

// An action that succeeded with nothing more to say.
struct Done
{ };

// The outcome of a core action as the screens receive it: either its value
// or the failure to show. Errors travel from the core to the screens this
// one way; the caller decides where the failure is shown.
template<typename T = Done>
class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_outcome(std::move(value))
    { }
    Result(Failure failure)
        : m_outcome(std::move(failure))
    { }

    explicit operator bool() const { return std::holds_alternative<T>(m_outcome); }
    // Only of a result that succeeded (value) or failed (failure): asked of
    // the other, they are undefined, as std::optional's operator* is.
    const T &value() const { return *std::get_if<T>(&m_outcome); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    const Failure &failure() const { return *std::get_if<Failure>(&m_outcome); }

private:
    std::variant<T, Failure> m_outcome;
};

// Shows a failed result's message; a success shows nothing. True when the
// result succeeded, so a caller can write `if (!show(dialogs, result))`.
template<typename T>
bool show(Dialogs &dialogs, const Result<T> &result)
{
    if (result)
        return true;
    const Failure &failure = result.failure();
    dialogs.messageBox(failure.text, failure.title, failure.icon);
    return false;
}

} // namespace platform
