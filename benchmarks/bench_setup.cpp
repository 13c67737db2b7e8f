// Figures for the setup screen's codec and setup files: how long one encode,
// one decode onto the screen, and one setup-file save and load take. The
// save is timed next to a bare write, fdatasync and rename of the same bytes.
// Run: build/release/benchmarks/bench_setup (QT_QPA_PLATFORM=offscreen).
#include "platform/atomicfile.h"
#include "platform/randomsource.h"
#include "registry/registry.h"
#include "settings/setupfile.h"
#include "support/scripteddialogs.h"
#include "ui/framesetup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

class BenchSetup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void encodeMemory();
    void decodeMemoryOntoScreen();
    void saveSetupFile();
    void loadSetupFile();

private:
    QTemporaryDir m_dir;
    ScriptedDialogs m_dialogs;
    RandomSource m_random {1};
    Registry m_registry {m_dir.path(), m_dialogs, m_random};
    MemoryImage m_image;
    Framesetup m_screen {m_registry, m_image, m_dialogs, m_dir.path()};
};

void BenchSetup::encodeMemory()
{
    QBENCHMARK
    {
        m_screen.encodeMemory();
    }
}

void BenchSetup::decodeMemoryOntoScreen()
{
    m_screen.encodeMemory();
    QBENCHMARK
    {
        m_screen.decodeMemory(setup::ImageSource::SmartCard);
    }
}

namespace {

constexpr int saves = 51;

double medianMs(QList<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns[ns.size() / 2] / 1e6;
}

// The least a safe save takes: the bytes to a new file, on the disk, and
// renamed over the old one.
void plainSave(const QByteArray &path, const QByteArray &content)
{
    const QByteArray temporary = path + ".new";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    const bool written
            = ::write(fd, content.constData(), std::size_t(content.size())) == content.size();
    ::fdatasync(fd);
    ::close(fd);
    if (written)
        ::rename(temporary.constData(), path.constData());
}

} // namespace

void BenchSetup::saveSetupFile()
{
    const QString path = m_dir.filePath(QStringLiteral("setup.txt"));
    const QByteArray plainPath = QFile::encodeName(m_dir.filePath(QStringLiteral("plain.txt")));
    QList<qint64> ours;
    QList<qint64> anchor;
    QElapsedTimer timer;
    for (int run = 0; run < saves; ++run) {
        timer.start();
        m_screen.encodeMemory();
        replaceFile(path, setupfile::content(m_image));
        ours.append(timer.nsecsElapsed());

        const QByteArray content = setupfile::content(m_image);
        timer.start();
        plainSave(plainPath, content);
        anchor.append(timer.nsecsElapsed());
    }
    const double oursMs = medianMs(ours);
    const double anchorMs = medianMs(anchor);
    std::printf("setup save: ours %.3f ms, anchor %.3f ms, ratio %.2f\n", oursMs, anchorMs,
                oursMs / anchorMs);
}

void BenchSetup::loadSetupFile()
{
    const QByteArray content = setupfile::content(m_image);
    QBENCHMARK
    {
        setupfile::read(content, m_image);
        m_screen.decodeMemory(setup::ImageSource::SetupFile);
    }
}

QTEST_MAIN(BenchSetup)
#include "bench_setup.moc"
