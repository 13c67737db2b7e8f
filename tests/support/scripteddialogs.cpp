/*
 * Implements platform::Dialogs for tests. Each expect call appends a Step to m_script, and each
 * prompt the program shows takes the front step through next(), which fails the running test when
 * the queue is empty or the front step is of another kind. Message steps are then compared on
 * text, title, icon and buttons, input steps on their prompt, and file dialogs on kind only. The
 * answer always comes from the step, even after a mismatch, so the program keeps running. Steps
 * still queued when the object is destroyed fail the test.
 */
#include "scripteddialogs.h"

#include <QTest>

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

namespace {

// Reports only the first failure of the current test, so the first wrong prompt is not buried
// under the mismatches it causes afterwards.
void fail(const QString &why)
{
    if (!QTest::currentTestFailed())
        QTest::qFail(qPrintable(why), __FILE__, __LINE__);
}

QString describe(MsgIcon icon, MsgButtons buttons)
{
    // Icon and button sets appear as their integer enum values.
    return QStringLiteral(" (icon %1, buttons %2)").arg(int(icon)).arg(int(buttons));
}

} // namespace

ScriptedDialogs::~ScriptedDialogs()
{
    // Names only the first unanswered step. Any later steps are not listed.
    if (!m_script.isEmpty())
        fail(QStringLiteral("expected prompt never shown: ") + m_script.first().text);
}

void ScriptedDialogs::expectMessage(const QString &text, const QString &title, MsgIcon icon,
                                    MsgButtons buttons, MsgAnswer answer)
{
    m_script.append({Kind::Message, text, title, icon, buttons, answer, std::nullopt});
}

void ScriptedDialogs::expectErrorReport(const QString &message)
{
    // The shown text is the message, two spaces, a line break and " - ", followed by a cause the
    // test cannot know. For example, a message "Cannot write" matches the box text "Cannot write
    // \n - disk full".
    Step step {Kind::Message,
               message + QStringLiteral("  \n - "),
               QStringLiteral("Error detected"),
               MsgIcon::Critical,
               MsgButtons::Ok,
               MsgAnswer::Ok,
               std::nullopt};
    step.prefixOnly = true;
    m_script.append(step);
}

void ScriptedDialogs::expectInput(const QString &prompt, std::optional<QString> answer)
{
    m_script.append({Kind::Input, prompt, {}, {}, {}, {}, std::move(answer)});
}

void ScriptedDialogs::whileLastShown(std::function<void()> meanwhile)
{
    // Precondition: at least one step has been expected. Calling last() on an empty QList is
    // undefined.
    m_script.last().meanwhile = std::move(meanwhile);
}

void ScriptedDialogs::expectOpenFile(const QString &answer)
{
    m_script.append({Kind::OpenFile, {}, {}, {}, {}, {}, answer});
}

void ScriptedDialogs::expectSaveFile(const QString &answer)
{
    m_script.append({Kind::SaveFile, {}, {}, {}, {}, {}, answer});
}

// The step is taken out before its fields are checked. A mismatched step is therefore consumed,
// and the next prompt is compared with the step after it.
std::optional<ScriptedDialogs::Step> ScriptedDialogs::next(Kind kind, const QString &shown)
{
    if (m_script.isEmpty() || m_script.first().kind != kind) {
        fail(QStringLiteral("unexpected prompt: ") + shown);
        return std::nullopt;
    }
    return m_script.takeFirst();
}

MsgAnswer ScriptedDialogs::messageBox(const QString &text, const QString &title, MsgIcon icon,
                                      MsgButtons buttons)
{
    const QString shown = QStringLiteral("[%1] %2").arg(title, text) + describe(icon, buttons);
    const std::optional<Step> step = next(Kind::Message, shown);
    if (!step)
        return buttons == MsgButtons::YesNo ? MsgAnswer::No : MsgAnswer::Cancel;
    const bool textMatches = step->prefixOnly ? text.startsWith(step->text) : text == step->text;
    if (!textMatches || step->title != title || step->icon != icon || step->buttons != buttons)
        fail(QStringLiteral("message differs: shown %1, expected [%2] %3%4")
                     .arg(shown, step->title, step->text, describe(step->icon, step->buttons)));
    // Runs after the checks and before the answer returns, as if the box were still open.
    if (step->meanwhile)
        step->meanwhile();
    return step->answer;
}

std::optional<QString> ScriptedDialogs::inputBox(const QString &prompt, const QString &title,
                                                 const QString &)
{
    const std::optional<Step> step = next(Kind::Input, title + u' ' + prompt);
    if (!step)
        return std::nullopt;
    // Only the prompt is compared; the title is used just to describe the prompt in a failure.
    if (step->text != prompt)
        fail(QStringLiteral("input prompt differs: shown %1, expected %2").arg(prompt, step->text));
    return step->textAnswer;
}

QString ScriptedDialogs::openFileName(const QString &title, const QString &, const QString &)
{
    const std::optional<Step> step = next(Kind::OpenFile, title);
    // An unexpected dialog, or a step without a path, yields an empty file name.
    return step ? step->textAnswer.value_or(QString()) : QString();
}

QString ScriptedDialogs::saveFileName(const QString &title, const QString &, const QString &)
{
    const std::optional<Step> step = next(Kind::SaveFile, title);
    return step ? step->textAnswer.value_or(QString()) : QString();
}
