#pragma once

#include <QObject>

#include <array>
#include <csignal>

class QSocketNotifier;

namespace platform {

// SIGTERM, SIGINT and SIGHUP turned into events, so that the program can end
// the way it ends when the user closes it. From construction on they no
// longer end the process on the spot: the handler only writes the signal's
// number into a pipe, and received() reports it from the event loop once
// start() has been called; a signal caught before then waits for it. One
// instance at a time; its destructor puts back the actions it replaced.
class TerminationSignals final : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals &) = delete;
    TerminationSignals &operator=(const TerminationSignals &) = delete;

    void start();

Q_SIGNALS:
    void received(int signalNumber);

private:
    void readPipe();

    std::array<struct sigaction, 3> m_previous {};
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace platform
