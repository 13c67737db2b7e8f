#pragma once

// Programs started for a figure and looked at through /proc: how long they
// take to show their window, how much memory they hold then, how much CPU
// they use. Every wait runs this process's event loop, so a DS2480B
// emulator living here keeps answering meanwhile.

#include "ds2480emulator.h"

#include <QList>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>

// A data folder with both readers on: cards through pcscd's vpcd reader,
// I-Buttons through the DS2480B emulator on a pseudo-terminal, with
// nothing on either.
class BothReadersFolder
{
public:
    BothReadersFolder();

    bool isReady() const { return m_ready; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    Ds2480Emulator m_adapter;
    bool m_ready = false;
};

// Starts the program offscreen with the start-up mark asked for, and gives
// the milliseconds from the start to its mark; nothing when it did not
// mark in time (a start-up question it is waiting on, say).
std::optional<double> startToMark(QProcess &process, const QString &program,
                                  const QStringList &arguments = {});

// Ends the process as a signal from the desktop would, and waits for it.
void stopProcess(QProcess &process);

// Waits, running the event loop.
void runEventsFor(int milliseconds);

// VmRSS of /proc/PID/status in KiB, and the CPU time of all the process's
// threads in seconds (to the nanosecond where the kernel keeps schedstat,
// else to the clock tick).
qint64 residentKiB(qint64 pid);
double cpuSeconds(qint64 pid);

double median(QList<double> values);

// The one line every figure is printed as.
void printFigure(const char *name, double ours, double anchor, const char *unit, int decimals);
