#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <deque>

class IButton;
class QSocketNotifier;

// A DS2480B serial 1-Wire adapter on a pseudo-terminal, with at most one
// iButton on its bus. The program opens slavePath() as its serial port
// (through the [Ports] entry of its settings file) and talks to the adapter
// exactly as to the real one: the first byte after power-up calibrates and
// gets no answer; in command mode E1 enters data mode and the reset
// commands answer presence, no presence or short; in data mode each byte
// goes on the bus and is answered, E3 returns to command mode and E3 E3
// puts E3 itself on the bus. In command mode E3 changes nothing, and the
// other commands the program never sends are ignored.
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

    // Puts an iButton on the bus (taking off the one there), or takes it
    // off. The iButton stays the caller's.
    void touch(IButton &button);
    void remove();
    IButton *iButton() const { return m_button; }

    // Faults on demand. leaveAfter: the iButton leaves the bus once n more
    // bytes have been exchanged with it (-1: it stays). bounceAfter: the
    // same, but its contact comes back for the next reset pulse, as when an
    // iButton wobbles in the reader. silent: the adapter
    // takes bytes and never answers. shorted: the bus is held low.
    // alarming: the iButton on the bus answers resets with an alarming
    // presence pulse.
    void leaveAfter(int busBytes);
    void bounceAfter(int busBytes);
    void setSilent(bool silent) { m_silent = silent; }
    void setShorted(bool shorted) { m_shorted = shorted; }
    void setAlarming(bool alarming) { m_alarming = alarming; }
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
    void commandByte(std::uint8_t byte);
    void busByte(std::uint8_t byte);
    void loseContact();
    void answer(std::uint8_t byte);
    void sendDue();
    void armTimer();
    void writeToLine(const QByteArray &bytes);
    void flushBacklog();

    enum class Mode { Calibration, Command, Data, DataEscape };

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

    IButton *m_button = nullptr;
    int m_leaveAfter = -1;
    bool m_bounce = false; // the leaving iButton comes back at the next reset
    bool m_outOfContact = false;
    bool m_silent = false;
    bool m_shorted = false;
    bool m_alarming = false;
    bool m_throttled = false;
    Mode m_mode = Mode::Calibration;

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
