/*
 * Wraps message and cause as a failed Result and shows it.
 */
#include "dialogs.h"

#include "result.h"

namespace platform {

void reportError(Dialogs &dialogs, const QString &message, const QString &cause)
{
    show(dialogs, Result<>(fileFailure(message, cause)));
}

} // namespace platform
