#include "dialogs.h"

namespace platform {

void reportError(Dialogs &dialogs, const QString &message, const QString &cause)
{
    dialogs.messageBox(message + QStringLiteral("  \n - ") + cause,
                       QStringLiteral("Error detected"), MsgIcon::Critical);
}

} // namespace platform
