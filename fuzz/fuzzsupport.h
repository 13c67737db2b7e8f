#pragma once

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: each target is one process that libFuzzer
// calls once per input, so the scratch state lives for the whole process.
namespace fuzz {

// Stops the run with a message: libFuzzer keeps the input that got here.
[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char *what)
{
    if (!condition)
        fail(what);
}

// A folder of this process under the temporary folder (TMPDIR), for the
// readers that take file names.
inline const QString &scratchFolder()
{
    static const QString folder = [] {
        const QString path = QDir::temp().filePath(
                QStringLiteral("orvane-fuzz-%1").arg(QCoreApplication::applicationPid()));
        QDir().mkpath(path);
        return path;
    }();
    return folder;
}

// Writes the input to name in the scratch folder and returns its path.
inline QString inputFile(const QString &name, const std::uint8_t *data, std::size_t size)
{
    const QString path = QDir(scratchFolder()).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        fail("cannot write the scratch file");
    return path;
}

// Readers never ask the user anything: any prompt is a finding.
class NoDialogs final : public platform::Dialogs
{
public:
    platform::MsgAnswer messageBox(const QString &, const QString &, platform::MsgIcon,
                                   platform::MsgButtons) override
    {
        fail("unexpected message box");
    }
    std::optional<QString> inputBox(const QString &, const QString &, const QString &) override
    {
        fail("unexpected input box");
    }
    QString openFileName(const QString &, const QString &, const QString &) override
    {
        fail("unexpected file dialog");
    }
    QString saveFileName(const QString &, const QString &, const QString &) override
    {
        fail("unexpected file dialog");
    }
    void beep() override { fail("unexpected beep"); }
};

} // namespace fuzz
