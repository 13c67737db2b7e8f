#pragma once

#include <QString>

#include <optional>

namespace platform {

enum class MsgIcon { None, Information, Exclamation, Critical, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// Everything the program asks of the person at the screen. The program
// talks to this interface only, so tests answer prompts from a script.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // Shows a message box and waits for the button pressed. Closing the box
    // counts as Cancel, or No where there is no Cancel.
    virtual MsgAnswer messageBox(const QString &text, const QString &title, MsgIcon icon,
                                 MsgButtons buttons = MsgButtons::Ok)
            = 0;

    // Asks for one line of text; nothing when the user cancels.
    virtual std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                            const QString &defaultText = {})
            = 0;

    // File dialogs; an empty result when the user cancels.
    virtual QString openFileName(const QString &title, const QString &folder, const QString &filter)
            = 0;
    virtual QString saveFileName(const QString &title, const QString &folder, const QString &filter)
            = 0;

    virtual void beep() = 0;
};

// The one error report of the routines that write files: a critical box
// titled "Error detected" with the routine's own message and the cause.
void reportError(Dialogs &dialogs, const QString &message, const QString &cause);

} // namespace platform
