// Reads all 256 blocks of a DS1996 the way the I-Button poll reads a manager
// iButton (a reset before each block), through the real serial port code,
// from the ds2480-emu command in a child process: once answering at once
// (the link's own cost per block) and once at the 9600-baud line rate
// (compared with the least time the bytes exchanged take on the line). The
// emulator runs in its own process, so the CPU time reported is the link's.

#include "ds2480emulator.h"
#include "media/onewirelink.h"
#include "platform/iniprofile.h"
#include "platform/qtserialport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <sys/resource.h>

namespace {

constexpr int blocks = 256;

// The serial port with a count of what goes through it.
class CountingPort final : public platform::SerialPort
{
public:
    explicit CountingPort(platform::SerialPort &port)
        : m_port(port)
    {
        connect(&m_port, &platform::SerialPort::bytesReceived, this, [this](const QByteArray &b) {
            received += b.size();
            Q_EMIT bytesReceived(b);
        });
    }
    bool open(int portNumber) override { return m_port.open(portNumber); }
    void close() override { m_port.close(); }
    bool isOpen() const override { return m_port.isOpen(); }
    bool write(const QByteArray &bytes) override
    {
        ++writes;
        written += bytes.size();
        return m_port.write(bytes);
    }

    qint64 writes = 0;
    qint64 written = 0;
    qint64 received = 0;

private:
    platform::SerialPort &m_port;
};

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starts the emulator with one memory iButton on the reader and gives the
// terminal it prints first; empty when it did not start.
QString startEmulator(QProcess &emulator, const QString &image, bool throttled)
{
    QStringList arguments {QStringLiteral("--button"),
                           QStringLiteral("0C:00:00:00:00:12:34=") + image,
                           QStringLiteral("--touch"), QStringLiteral("1")};
    if (throttled)
        arguments << QStringLiteral("--throttle");
    QEventLoop wait;
    QObject::connect(&emulator, &QProcess::readyReadStandardOutput, &wait, [&] {
        if (emulator.canReadLine())
            wait.quit();
    });
    QObject::connect(&emulator, &QProcess::finished, &wait, &QEventLoop::quit);
    QTimer::singleShot(5000, &wait, &QEventLoop::quit);
    emulator.start(QStringLiteral(DS2480_EMU), arguments);
    wait.exec();
    return QString::fromLocal8Bit(emulator.readLine()).trimmed();
}

struct Run
{
    double seconds = 0;
    double cpu = 0;
    double lineMinimum = 0;
    bool ok = false;
};

Run readAllBlocks(const QTemporaryDir &folder, bool throttled)
{
    Run run;
    QProcess emulator;
    const QString device
            = startEmulator(emulator, folder.filePath(QStringLiteral("ds1996.bin")), throttled);
    if (!device.startsWith(u'/'))
        return run;
    const QString iniPath = folder.filePath(QStringLiteral("Tarnell.ini"));
    QFile ini(iniPath);
    if (!ini.open(QIODevice::WriteOnly))
        return run;
    ini.write("[Ports]\nCOM1=" + device.toLocal8Bit() + '\n');
    ini.close();

    platform::QtSerialPort serialPort {IniProfile(iniPath)};
    CountingPort port(serialPort);
    MemoryImage image;
    OneWireLink link(port);
    run.ok = link.OpenPort(1) && link.OWreset(); // the first reset also calibrates
    port.writes = port.written = port.received = 0;

    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = cpuSeconds();
    for (int block = 0; block < blocks && run.ok; ++block)
        run.ok = link.OWreset() && link.OWreadblock(block * OneWireLink::blockSize, image);
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    run.cpu = cpuSeconds() - cpuBefore;
    // The line-rate minimum of this read:
    //   t_min = (B + E) * 10 bits / 9600 baud
    // B: the bytes the read put on the line (each 10 bits at 8N1: start,
    // eight data bits, stop); E: the exchanges it waited on. The adapter
    // answers each byte as it takes it, so the answers overlap the sending,
    // but the last answer of an exchange comes one byte time after its last
    // byte, and only then can the next exchange start. Per block here: a
    // reset (2 bytes), the read (37), a reset (2): B = 41, E = 3.
    run.lineMinimum = double((port.written + port.writes) * Ds2480Emulator::byteTimeNs) / 1e9;

    for (int address = 0; address < 8192 && run.ok; ++address)
        run.ok = image[address] == std::uint8_t(address * 13 + 7);
    emulator.closeWriteChannel(); // end of input: the emulator ends
    emulator.waitForFinished(2000);
    return run;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTemporaryDir folder;
    QFile image(folder.filePath(QStringLiteral("ds1996.bin")));
    if (!image.open(QIODevice::WriteOnly))
        return 1;
    QByteArray contents(8192, 0);
    for (int address = 0; address < 8192; ++address)
        contents[address] = char(address * 13 + 7);
    image.write(contents);
    image.close();

    out << "Reading a DS1996: " << blocks << " blocks of 32 bytes, a reset before each\n";
    for (bool throttled : {false, true}) {
        const Run run = readAllBlocks(folder, throttled);
        if (!run.ok) {
            out << "The read failed." << Qt::endl;
            return 1;
        }
        out << (throttled ? "at 9600 baud: " : "unthrottled:  ")
            << QString::number(run.seconds, 'f', 3) << " s ("
            << QString::number(run.seconds * 1000 / blocks, 'f', 2) << " ms per block)";
        if (throttled)
            out << ", line minimum " << QString::number(run.lineMinimum, 'f', 3) << " s (+"
                << QString::number((run.seconds / run.lineMinimum - 1) * 100, 'f', 1) << " %)";
        out << ", CPU " << QString::number(run.cpu, 'f', 3) << " s ("
            << QString::number(run.cpu / run.seconds * 100, 'f', 1) << " % of the time)"
            << Qt::endl;
        // At the line rate a real adapter keeps: how close the link comes to
        // the least time the line allows.
        if (throttled)
            out << "ibutton read: ours " << QString::number(run.seconds, 'f', 2) << " s, anchor "
                << QString::number(run.lineMinimum, 'f', 2) << " s, ratio "
                << QString::number(run.seconds / run.lineMinimum, 'f', 2) << Qt::endl;
    }
    return 0;
}
