#pragma once

#include "platform/result.h"

#include <QString>

// A failed file write as the error report shows it: titled "Error
// detected", the routine's message, then the cause.
inline bool isFileFailure(const platform::Result<> &result, const QString &message)
{
    if (result)
        return false;
    const platform::Failure &failure = result.failure();
    return failure.text.startsWith(message + QStringLiteral("  \n - "))
           && failure.title == QStringLiteral("Error detected")
           && failure.icon == platform::MsgIcon::Critical;
}
