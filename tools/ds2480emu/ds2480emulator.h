#pragma once

#include "platform/simulated/ds2480adapter.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>

class IButton;
class QSocketNotifier;

// A simulated DS2480B serial 1-Wire adapter (Ds2480Adapter) on a
// pseudo-terminal. The program opens slavePath() as its serial port
// (through the [Ports] entry of its settings file) and talks to the adapter
// exactly as to the real one; opening the terminal powers the adapter up.
//
// It runs on the event loop of the thread that made it: received bytes wake
// it through a socket notifier, and with throttling on its answers leave at
// the real 9600-baud pace from a timer, so nothing here ever waits.
class Ds2480Emulator : public QObject
{
    Q_OBJECT
public:
    // Time one byte takes on the line at 9600 baud, 8N1 (10 bits).
    static constexpr std::int64_t byteTimeNs = 10'000'000'000 / 9600;

    explicit Ds2480Emulator(QObject *parent = nullptr);
    ~Ds2480Emulator() override;

    // False when no pseudo-terminal could be made; errorString() says why.
    bool isReady() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    // The device the program opens, such as /dev/pts/4.
    QString slavePath() const { return m_slavePath; }

    // The adapter's iButton and faults, as Ds2480Adapter has them.
    void touch(IButton &button) { m_adapter.touch(button); }
    void remove() { m_adapter.remove(); }
    IButton *iButton() const { return m_adapter.iButton(); }
    void leaveAfter(int busBytes) { m_adapter.leaveAfter(busBytes); }
    void bounceAfter(int busBytes) { m_adapter.bounceAfter(busBytes); }
    void setSilent(bool silent) { m_adapter.setSilent(silent); }
    void setShorted(bool shorted) { m_adapter.setShorted(shorted); }
    void setAlarming(bool alarming) { m_adapter.setAlarming(alarming); }
    // Answers at the pace of the real line instead of at once.
    void setThrottled(bool throttled) { m_throttled = throttled; }

    // The adapter as when the port has just powered it: command mode,
    // waiting for its calibration byte. Happens by itself whenever a
    // program opens the port.
    void powerUp();

    // Everything received from the program since the last clearReceived().
    const QByteArray &received() const { return m_receivedLog; }
    void clearReceived() { m_receivedLog.clear(); }
    std::int64_t bytesSent() const { return m_bytesSent; }

Q_SIGNALS:
    void iButtonLeft();
    void poweredUp();

private:
    void readLine();
    void watchOpens();
    void takeByte(std::uint8_t byte, std::int64_t arrivedNs);
    void answer(std::uint8_t byte);
    void sendDue();
    void armTimer();
    void writeToLine(const QByteArray &bytes);
    void flushBacklog();

    Ds2480Adapter m_adapter;
    int m_master = -1;
    int m_slave = -1; // kept open so the line never hangs up between users
    int m_watch = -1; // inotify on the slave device: opens mean power-up
    int m_timer = -1; // timerfd for throttled answers
    QSocketNotifier *m_lineNotifier = nullptr;
    QSocketNotifier *m_writableNotifier = nullptr;
    QSocketNotifier *m_watchNotifier = nullptr;
    QSocketNotifier *m_timerNotifier = nullptr;
    QString m_slavePath;
    QString m_error;
    bool m_throttled = false;

    QByteArray m_receivedLog;
    QByteArray m_pending; // unthrottled answers to the bytes of one read
    QByteArray m_backlog; // answers the terminal has no room for yet
    struct Timed
    {
        std::int64_t dueNs;
        char byte;
    };
    std::deque<Timed> m_queue; // throttled answers, in order
    std::int64_t m_inLineFreeNs = 0;
    std::int64_t m_outLineFreeNs = 0;
    std::int64_t m_bytesSent = 0;
};
