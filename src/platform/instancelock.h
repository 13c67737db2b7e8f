#pragma once

#include <QString>

namespace platform {

// One program at a time on a data folder: a lock the kernel holds on a file
// there for as long as it is open. It goes with the process however that
// ends, so it is never stale, and nothing is written or flushed to take it.
// Other lock files that also take this kernel lock, as QLockFile does, keep
// it from being taken.
class InstanceLock
{
public:
    enum class Outcome { Locked, HeldElsewhere, CannotOpen };

    explicit InstanceLock(QString path);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Outcome tryLock();
    void unlock();

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace platform
