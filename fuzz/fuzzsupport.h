#pragma once

#include "platform/dialogs.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Shared by the fuzz targets: each target is one process that libFuzzer
// calls once per input, with the input in memory.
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
