#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Answers the program's prompts from a script written by the test. A prompt
// the script did not expect next, or an expected prompt never shown, fails
// the running test.
class ScriptedDialogs final : public platform::Dialogs
{
public:
    ~ScriptedDialogs() override;

    void expectMessage(const QString &text, const QString &title, platform::MsgIcon icon,
                       platform::MsgButtons buttons = platform::MsgButtons::Ok,
                       platform::MsgAnswer answer = platform::MsgAnswer::Ok);
    // The error report of a failed file write: its message, then any cause.
    void expectErrorReport(const QString &message);
    void expectInput(const QString &prompt, std::optional<QString> answer);
    // Runs meanwhile while the prompt expected last is open, before it is
    // answered: what the event loop may do while a real box waits.
    void whileLastShown(std::function<void()> meanwhile);
    void expectOpenFile(const QString &answer);
    void expectSaveFile(const QString &answer);

    bool allAnswered() const { return m_script.isEmpty(); }
    int beeps() const { return m_beeps; }

    platform::MsgAnswer messageBox(const QString &text, const QString &title,
                                   platform::MsgIcon icon, platform::MsgButtons buttons) override;
    std::optional<QString> inputBox(const QString &prompt, const QString &title,
                                    const QString &defaultText) override;
    QString openFileName(const QString &title, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(const QString &title, const QString &folder,
                         const QString &filter) override;
    void beep() override { ++m_beeps; }

private:
    enum class Kind { Message, Input, OpenFile, SaveFile };
    struct Step
    {
        Kind kind;
        QString text; // message text or input prompt
        QString title;
        platform::MsgIcon icon = platform::MsgIcon::None;
        platform::MsgButtons buttons = platform::MsgButtons::Ok;
        platform::MsgAnswer answer = platform::MsgAnswer::Ok;
        std::optional<QString> textAnswer;
        bool prefixOnly = false; // the shown text need only start with text
        std::function<void()> meanwhile {};
    };

    // The next step when it is of the given kind; fails the test otherwise.
    std::optional<Step> next(Kind kind, const QString &shown);

    QList<Step> m_script;
    int m_beeps = 0;
};
