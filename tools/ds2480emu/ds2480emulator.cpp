/*
 * Emulates a DS2480B 1-Wire adapter on a pseudo-terminal so that a program can open the slave side
 * as its serial port. Bytes read from the master go one at a time into Ds2480Adapter, and its
 * replies are either collected and written back after each read or, when throttled, scheduled on a
 * timerfd at 9600-baud timing. An inotify watch on the slave device reports each open, which
 * powers the adapter up and resets all queues. Everything runs from socket notifiers on the owning
 * thread's event loop.
 */
#include "ds2480emulator.h"

#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// Uses the same clock as the timerfd, so due times can be given to it as absolute values.
std::int64_t monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Resets the descriptor to -1, so a second call and the destructor both do nothing for it.
void closeIfOpen(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

Ds2480Emulator::Ds2480Emulator(QObject *parent)
    : QObject(parent)
{
    connect(&m_adapter, &Ds2480Adapter::iButtonLeft, this, &Ds2480Emulator::iButtonLeft);
    // Non-blocking, so the read and write loops below stop on EAGAIN instead of stalling the event
    // loop.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    std::array<char, 128> name {};
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0
        || ptsname_r(m_master, name.data(), name.size()) != 0) {
        m_error = QStringLiteral("No pseudo-terminal: %1")
                          .arg(QString::fromLocal8Bit(strerror(errno)));
        closeIfOpen(m_master);
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name.data());
    // The emulator opens the slave itself before the inotify watch exists, so this open is not
    // reported as a power-up.
    m_slave = ::open(name.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Raw mode at 9600 baud keeps the terminal from translating or echoing the adapter's binary
    // bytes.
    termios raw {};
    if (m_slave >= 0 && tcgetattr(m_slave, &raw) == 0) {
        cfmakeraw(&raw);
        cfsetspeed(&raw, B9600);
        tcsetattr(m_slave, TCSANOW, &raw);
    }
    m_watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    m_timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    // Closing the master is what makes isReady() report false.
    if (m_slave < 0 || m_watch < 0 || m_timer < 0
        || inotify_add_watch(m_watch, name.data(), IN_OPEN) < 0) {
        m_error = QStringLiteral("Cannot set up %1: %2")
                          .arg(m_slavePath, QString::fromLocal8Bit(strerror(errno)));
        closeIfOpen(m_master);
        return;
    }
    m_lineNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_lineNotifier, &QSocketNotifier::activated, this, &Ds2480Emulator::readLine);
    m_watchNotifier = new QSocketNotifier(m_watch, QSocketNotifier::Read, this);
    connect(m_watchNotifier, &QSocketNotifier::activated, this, &Ds2480Emulator::watchOpens);
    // Starts disabled and is enabled only while the backlog holds bytes the terminal could not
    // take.
    m_writableNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writableNotifier->setEnabled(false);
    connect(m_writableNotifier, &QSocketNotifier::activated, this, &Ds2480Emulator::flushBacklog);
    m_timerNotifier = new QSocketNotifier(m_timer, QSocketNotifier::Read, this);
    connect(m_timerNotifier, &QSocketNotifier::activated, this, &Ds2480Emulator::sendDue);
}

Ds2480Emulator::~Ds2480Emulator()
{
    // The notifiers are children; stop them before their descriptors go.
    delete m_lineNotifier;
    delete m_writableNotifier;
    delete m_watchNotifier;
    delete m_timerNotifier;
    closeIfOpen(m_timer);
    closeIfOpen(m_watch);
    closeIfOpen(m_slave);
    closeIfOpen(m_master);
}

// Throttled and unthrottled output state is all dropped, so answers meant for the previous user
// never reach the new one.
void Ds2480Emulator::powerUp()
{
    m_adapter.powerUp();
    m_queue.clear();
    m_pending.clear();
    m_backlog.clear();
    m_writableNotifier->setEnabled(false);
    m_inLineFreeNs = 0;
    m_outLineFreeNs = 0;
    // With the queue now empty, this disarms the timer.
    armTimer();
    Q_EMIT poweredUp();
}

void Ds2480Emulator::watchOpens()
{
    alignas(inotify_event) std::array<char, 4096> events {};
    bool opened = false;
    // All queued events are drained, so several opens in one round lead to a single power-up.
    while (::read(m_watch, events.data(), events.size()) > 0)
        opened = true; // the watch reports nothing but opens
    if (opened)
        powerUp();
}

void Ds2480Emulator::readLine()
{
    // An open and the first bytes after it can be seen in the same round
    // of the event loop: the open must come first.
    watchOpens();
    std::array<std::uint8_t, 4096> bytes {};
    ssize_t count = 0;
    while ((count = ::read(m_master, bytes.data(), bytes.size())) > 0) {
        const std::int64_t now = monotonicNs();
        for (ssize_t i = 0; i < count; ++i)
            takeByte(bytes[std::size_t(i)], now);
    }
    // Throttled answers are already queued with due times; only the timer needs arming for the
    // earliest one.
    if (m_throttled) {
        armTimer();
    } else {
        // Unthrottled answers from one read go out together in a single write.
        writeToLine(m_pending);
        m_pending.clear();
    }
}

void Ds2480Emulator::takeByte(std::uint8_t byte, std::int64_t arrivedNs)
{
    m_receivedLog.append(char(byte));
    // The byte has arrived only once all its bits have crossed the line.
    m_inLineFreeNs = std::max(arrivedNs, m_inLineFreeNs) + byteTimeNs;
    if (const std::optional<std::uint8_t> reply = m_adapter.take(byte))
        answer(*reply);
}

void Ds2480Emulator::answer(std::uint8_t byte)
{
    if (!m_throttled) {
        m_pending.append(char(byte));
        return;
    }
    // An answer cannot start before its command byte has fully arrived or before the previous
    // answer has left. A reply to a byte arriving at t is therefore due at t + 2 byte times, about
    // 2.08 ms.
    m_outLineFreeNs = std::max(m_inLineFreeNs, m_outLineFreeNs) + byteTimeNs;
    m_queue.push_back({m_outLineFreeNs, char(byte)});
}

void Ds2480Emulator::sendDue()
{
    std::uint64_t expirations = 0;
    // Reading the expiration count clears the timerfd's readable state; EAGAIN means a spurious
    // wake, and the due bytes are still sent.
    if (::read(m_timer, &expirations, sizeof expirations) < 0 && errno != EAGAIN)
        return;
    const std::int64_t now = monotonicNs();
    QByteArray due;
    // The queue is kept in due order, so the scan stops at the first byte that is not yet due.
    while (!m_queue.empty() && m_queue.front().dueNs <= now) {
        due.append(m_queue.front().byte);
        m_queue.pop_front();
    }
    writeToLine(due);
    armTimer();
}

void Ds2480Emulator::armTimer()
{
    itimerspec when {};
    // An all-zero itimerspec disarms a timerfd, so an empty queue leaves the timer idle.
    if (!m_queue.empty()) {
        const std::int64_t due = m_queue.front().dueNs;
        when.it_value.tv_sec = time_t(due / 1'000'000'000);
        when.it_value.tv_nsec = long(due % 1'000'000'000);
    }
    // TFD_TIMER_ABSTIME makes it_value an absolute CLOCK_MONOTONIC time, matching the due times
    // from monotonicNs().
    timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &when, nullptr);
}

void Ds2480Emulator::writeToLine(const QByteArray &bytes)
{
    // New bytes go behind any backlog, so the order of answers is kept when the terminal is full.
    m_backlog.append(bytes);
    flushBacklog();
}

void Ds2480Emulator::flushBacklog()
{
    // The terminal takes a few kilobytes at a time; the rest waits until
    // the program has read some.
    qsizetype done = 0;
    while (done < m_backlog.size()) {
        const ssize_t written
                = ::write(m_master, m_backlog.constData() + done, size_t(m_backlog.size() - done));
        // A full terminal returns -1 with EAGAIN; the loop stops and the rest waits for the
        // writable notifier.
        if (written <= 0)
            break;
        done += written;
    }
    m_backlog.remove(0, done);
    // Counts only bytes the terminal actually accepted.
    m_bytesSent += done;
    m_writableNotifier->setEnabled(!m_backlog.isEmpty());
}
