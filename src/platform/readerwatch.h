#pragma once

#include <QObject>

namespace platform {

// Tells when the smart-card readers may have changed: a card put in or taken
// out, a reader plugged in or removed, the smart-card service gone or back.
// While it is watching, a poll may leave the readers alone until it speaks;
// while it is not, the poll looks for itself.
class ReaderWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Starting twice does no harm.
    virtual void start() = 0;
    // The watch is waiting on the service now, so a change will be told.
    virtual bool watching() const = 0;

Q_SIGNALS:
    // Something may have changed since the last signal; look again.
    void changed();
};

} // namespace platform
